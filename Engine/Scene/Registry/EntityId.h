#pragma once

#include <cstdint>

namespace Zelvane {

// A registry id: 20 bits of index, 12 bits of version. Ids are written into components
// (parent links, child lists) and compared with NullEntity, so the layout is fixed.
using EntityId = uint32_t;

inline constexpr uint32_t EntityIndexBits = 20;
inline constexpr uint32_t EntityIndexMask = 0xFFFFF;
inline constexpr uint32_t EntityVersionMask = 0xFFF;
inline constexpr EntityId NullEntity = 0xFFFFF;

constexpr uint32_t EntityIndex(EntityId id) { return id & EntityIndexMask; }
constexpr uint32_t EntityVersion(EntityId id) { return (id >> EntityIndexBits) & EntityVersionMask; }
constexpr EntityId MakeEntityId(uint32_t index, uint32_t version)
{
	return (index & EntityIndexMask) | ((version & EntityVersionMask) << EntityIndexBits);
}
// Any id whose index bits are all set is null, whatever its version.
constexpr bool IsNullEntity(EntityId id) { return EntityIndex(id) == EntityIndexMask; }

}
