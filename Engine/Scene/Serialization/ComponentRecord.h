#pragma once

#include "Scene/Entity.h"
#include "Scene/ScriptField.h"
#include "Scene/Serialization/FieldTable.h"

#include <string>
#include <vector>

namespace Zelvane {

// Script field values per entity id, as the prefab reader collects them.
using CollectedOverrides = std::unordered_map<UUID, EntityOverrideMap>;

// What one call of the entity reader shares with the records.
struct RecordReadContext
{
	bool CollectOverrides = false;
	CollectedOverrides Collected;
};

// The scene-file block of one component kind: its key, its test, its writer and its reader.
struct ComponentRecord
{
	const char* Key;
	bool (*Has)(const Entity& entity);
	void (*Write)(YAML::Emitter& out, const Entity& entity);
	// Adds the component (or takes the one there) and fills it from the block.
	void (*Read)(const YAML::Node& block, Entity& entity, RecordReadContext& context);
};

template<typename C>
bool HasComponentOf(const Entity& entity) { return entity.HasComponent<C>(); }

// A record whose block is exactly its field table.
template<typename C, const auto& Table>
void WriteTableBlock(YAML::Emitter& out, const Entity& entity)
{
	Yaml::WriteMap(out, entity.GetComponent<C>(), Table);
}

template<typename C, const auto& Table>
void ReadTableBlock(const YAML::Node& block, Entity& entity, RecordReadContext&)
{
	Yaml::ReadFields(block, entity.AddComponent<C>(), Table);
}

template<typename C, const auto& Table>
constexpr ComponentRecord TableRecord(const char* key)
{
	return { key, &HasComponentOf<C>, &WriteTableBlock<C, Table>, &ReadTableBlock<C, Table> };
}

// The records of each family, in their families' write order.
void AddTagRecord(std::vector<ComponentRecord>& records);
void AddRenderRecords(std::vector<ComponentRecord>& records);
void AddScriptRecords(std::vector<ComponentRecord>& records);
void AddEffectRecords(std::vector<ComponentRecord>& records);
void AddUIRecords(std::vector<ComponentRecord>& records);
void AddLightRecords(std::vector<ComponentRecord>& records);
void AddPhysics2DRecords(std::vector<ComponentRecord>& records);
void AddPhysics3DRecords(std::vector<ComponentRecord>& records);
void AddAudioRecords(std::vector<ComponentRecord>& records);

// The component blocks of an entity map in the order they are read, and in the (different)
// order they are written. "TagComponent" is read among them but written with the entity keys.
const std::vector<const ComponentRecord*>& ComponentReadOrder();
const std::vector<const ComponentRecord*>& ComponentWriteOrder();
const ComponentRecord& TagRecord();

}
