/*
 * Saves and loads the entities of a scene. Loading creates each entity by its id, fills in
 * identity, prefab data and transform, then hands the component blocks to their records in a fixed
 * read order. Parent and child ids are only collected during that pass and are resolved once all
 * entities of the file have been handled, since a map may name an entity that comes later. Saving
 * walks the registry and writes ids in place of entity handles, so that links can be found again
 * after a load.
 */
#include "Core/Log.h"
#include "Scene/Components/PrefabInstanceComponent.h"
#include "Scene/SceneSerializer.h"
#include "Scene/ScriptFieldOverrides.h"
#include "Scene/Serialization/ComponentRecord.h"

#include <algorithm>
#include <map>
#include <optional>

namespace Zelvane {

using namespace Yaml;

namespace {

	// A missing key leaves the value the new entity's transform already has. Parent and Children
	// are not in the table because they are handles in memory but ids in the file.
	const auto s_TransformFields = std::make_tuple(
		Keep("Translation", &TransformComponent::Translation),
		Keep("Rotation", &TransformComponent::Rotation),
		Keep("Scale", &TransformComponent::Scale));

	void WriteTag(YAML::Emitter& out, const Entity& entity)
	{
		out << YAML::BeginMap << YAML::Key << "Tag" << YAML::Value << entity.GetComponent<TagComponent>().Tag << YAML::EndMap;
	}

	void ReadTag(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		entity.AddComponent<TagComponent>().Tag = ReadText(block["Tag"]);
	}

	// Hash containers are written in key order, so that a saved file does not depend on them.
	template<typename Map>
	std::vector<const typename Map::value_type*> SortedEntries(const Map& map)
	{
		// Holds pointers into the map, not copies, so the map must not change while the result is
		// in use.
		std::vector<const typename Map::value_type*> entries;
		entries.reserve(map.size());
		for (const auto& entry : map)
			entries.push_back(&entry);
		// Compares ids as numbers, not as text: 9 comes before 10.
		std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return uint64_t(a->first) < uint64_t(b->first); });
		return entries;
	}

	// Writes a key and its value into the entity map that SerializeEntity has open; it does not
	// open that map itself.
	void WritePrefabInstance(YAML::Emitter& out, const PrefabInstanceComponent& instance)
	{
		out << YAML::Key << "PrefabInstance" << YAML::Value << YAML::BeginMap;
		out << YAML::Key << "Source" << YAML::Value << uint64_t(instance.Source);
		out << YAML::Key << "SourceRoot" << YAML::Value << uint64_t(instance.SourceRoot);
		out << YAML::Key << "Links" << YAML::Value << YAML::BeginSeq;
		for (const auto* link : SortedEntries(instance.Links))
			out << YAML::BeginMap << YAML::Key << "I" << YAML::Value << uint64_t(link->first)
				<< YAML::Key << "P" << YAML::Value << uint64_t(link->second) << YAML::EndMap;
		out << YAML::EndSeq;
		out << YAML::Key << "Overrides" << YAML::Value << YAML::BeginSeq;
		for (const auto* entry : SortedEntries(instance.Overrides))
		{
			// An entity whose override set is empty is left out, so it has no entry after a load.
			if (entry->second.empty())
				continue;
			std::vector<std::string> components(entry->second.begin(), entry->second.end());
			// Sorted for the same reason as the entries: equal sets give equal text.
			std::sort(components.begin(), components.end());
			out << YAML::BeginMap << YAML::Key << "Entity" << YAML::Value << uint64_t(entry->first);
			out << YAML::Key << "Components" << YAML::Value << YAML::BeginSeq;
			for (const std::string& component : components)
				out << component;
			out << YAML::EndSeq << YAML::EndMap;
		}
		out << YAML::EndSeq << YAML::EndMap;
	}

	void ReadPrefabInstance(const YAML::Node& block, Entity& entity)
	{
		auto& instance = entity.AddComponent<PrefabInstanceComponent>();
		instance.Source = ReadOr<UUID>(block["Source"], 0);
		instance.SourceRoot = ReadOr<UUID>(block["SourceRoot"], 0);
		// If two links share the same I, the later one wins, because the entry is assigned.
		if (const YAML::Node links = block["Links"])
			for (const YAML::Node& link : links)
				instance.Links[ReadOr<UUID>(link["I"], 0)] = ReadOr<UUID>(link["P"], 0);
		if (const YAML::Node overrides = block["Overrides"])
			for (const YAML::Node& entry : overrides)
			{
				const UUID id = ReadOr<UUID>(entry["Entity"], 0);
				const YAML::Node components = entry["Components"];
				// Overrides gains an entry only when a component name is inserted below, so a
				// missing or empty list adds none.
				if (!components)
					continue;
				// Unlike the ids, which fall back to 0, a name that is itself a list or map makes
				// as() throw.
				for (const YAML::Node& component : components)
					instance.Overrides[id].insert(component.as<std::string>());
			}
	}

	// Finds the component blocks of one entity map in one walk over its keys.
	struct BlockIndex
	{
		// If two records share a key, emplace keeps the place of the first.
		std::unordered_map<std::string, size_t> Position; // block key -> place in the read order

		BlockIndex()
		{
			const auto& order = ComponentReadOrder();
			for (size_t i = 0; i < order.size(); ++i)
				Position.emplace(order[i]->Key, i);
		}
	};

	const BlockIndex& GetBlockIndex()
	{
		// Built on the first call and kept. Its positions index the blocks vector in
		// DeserializeEntities, so the read order must be complete by then and must not change
		// later.
		static const BlockIndex index;
		return index;
	}

}

void AddTagRecord(std::vector<ComponentRecord>& records)
{
	records.push_back({ "TagComponent", &HasComponentOf<TagComponent>, &WriteTag, &ReadTag });
}

// Adds the entities under root to the scene and returns the script overrides gathered in the
// context. Entities already in the scene are not removed here.
std::unordered_map<UUID, EntityOverrideMap> SceneSerializer::DeserializeEntities(const YAML::Node& root, bool collectOverrides, bool clearOverrides)
{
	// The shared overrides are cleared only when asked for and when not collecting; with
	// collectOverrides set, clearOverrides has no effect.
	if (!collectOverrides && clearOverrides)
		ScriptFieldOverrides::Clear();

	RecordReadContext context;
	context.CollectOverrides = collectOverrides;
	// Ordered by child id, so links are made in that order whatever the file's order: child 3 is
	// linked before child 7.
	std::map<uint64_t, uint64_t> parentLinks;              // child id -> parent id
	std::map<uint64_t, std::vector<uint64_t>> childOrders; // parent id -> child ids as listed

	// blocks[i] holds the node for readOrder[i]; the vector is made once and reused for each
	// entity.
	const auto& readOrder = ComponentReadOrder();
	const BlockIndex& blockIndex = GetBlockIndex();
	// Optional because assigning to a YAML::Node writes through to the node it refers to.
	std::vector<std::optional<YAML::Node>> blocks(readOrder.size());

	if (const YAML::Node entities = root["Entities"])
	{
		for (const YAML::Node& map : entities)
		{
			// A missing or unreadable id becomes 0, which counts as no id and is replaced by a new
			// one.
			uint64_t id = ReadOr<uint64_t>(map["Entity"], 0);
			if (id == 0)
			{
				id = UUID();
				ZV_CORE_WARN("[Scene] An entity had no id; it has been given {}.", id);
			}
			std::string name;
			if (const YAML::Node nameBlock = map["NameComponent"])
				name = ReadText(nameBlock["Name"]);

			Entity entity = m_Scene->CreateEntityWithId(id, name);
			// When no entity was created, the rest of its map is skipped, including its parent and
			// child links.
			if (!entity)
				continue;
			{
				auto& identity = entity.GetComponent<IDComponent>();
				// The fallbacks for Active and DontDestroyOnLoad must match SerializeEntity, which
				// leaves these keys out when they are true and false respectively.
				identity.Layer = ReadOr<uint32_t>(map["Layer"], 0);
				identity.Active = ReadOr(map["Active"], true);
				identity.DontDestroyOnLoad = ReadOr(map["DontDestroyOnLoad"], false);
			}
			if (const YAML::Node prefab = map["PrefabInstance"])
				ReadPrefabInstance(prefab, entity);
			if (const YAML::Node transformBlock = map["TransformComponent"])
			{
				ReadFields(transformBlock, entity.GetComponent<TransformComponent>(), s_TransformFields);
				if (const YAML::Node parent = transformBlock["Parent"])
					parentLinks[id] = ReadOr<uint64_t>(parent, 0);
				// A child id that does not convert throws, while a bad Parent above is read as 0.
				if (const YAML::Node children = transformBlock["Children"])
					for (const YAML::Node& child : children)
						childOrders[id].push_back(child.as<uint64_t>());
			}
			// Comes after the transform and overwrites its link: Parent 5 there and 9 here gives
			// 9.
			if (const YAML::Node relationship = map["RelationshipComponent"])
				parentLinks[id] = ReadOr<uint64_t>(relationship["Parent"], 0);

			// Without this, an entity lacking a component would be given the previous entity's
			// block.
			for (auto& block : blocks)
				block.reset();
			// Keys that belong to no record, such as Entity or Layer, are simply not found in the
			// index and are passed over.
			for (auto it = map.begin(); it != map.end(); ++it)
			{
				const YAML::Node key = it->first;
				if (!key.IsScalar())
					continue;
				// The first of two blocks with one key counts, as a lookup by key would give.
				if (auto found = blockIndex.Position.find(key.Scalar()); found != blockIndex.Position.end() && !blocks[found->second])
					blocks[found->second].emplace(it->second);
			}
			// The read order decides, not the file: a block at place 1 is read before one at place
			// 4 even if it stands after it in the map.
			for (size_t i = 0; i < readOrder.size(); ++i)
				if (blocks[i])
					readOrder[i]->Read(*blocks[i], entity, context);
		}
	}

	// Runs after the entity loop because a parent may be listed after its child. A link with
	// either end not found is skipped.
	for (const auto& [childId, parentId] : parentLinks)
	{
		Entity child = m_Scene->GetEntityByUUID(childId);
		Entity parent = m_Scene->GetEntityByUUID(parentId);
		if (child && parent)
			child.SetParentRaw(parent, true);
	}

	// Only orders: an id listed under a parent it is not linked to, or listed twice, is skipped,
	// so no entity stands in two child lists or twice in one.
	for (const auto& [parentId, listed] : childOrders)
	{
		Entity parent = m_Scene->GetEntityByUUID(parentId);
		if (!parent)
			continue;
		auto& parentTransform = parent.GetComponent<TransformComponent>();
		// With children 1, 2, 3 and the listed ids 3, 9, 3, 1, where 9 is not a child, the result
		// is 3, 1, 2.
		std::vector<EntityId> ordered;
		ordered.reserve(parentTransform.Children.size());
		for (const uint64_t childId : listed)
		{
			const Entity child = m_Scene->GetEntityByUUID(childId);
			// Relies on the parent links made in the loop above, so the two loops cannot be
			// swapped.
			if (!child || child.GetComponent<TransformComponent>().Parent != parent.GetHandle())
				continue;
			if (std::find(ordered.begin(), ordered.end(), child.GetHandle()) == ordered.end())
				ordered.push_back(child.GetHandle());
		}
		// Children the file did not list keep their relative order at the end, so sorting loses
		// none.
		for (const EntityId present : parentTransform.Children)
			if (std::find(ordered.begin(), ordered.end(), present) == ordered.end())
				ordered.push_back(present);
		parentTransform.Children = std::move(ordered);
		++m_Scene->HierarchyChanges;
	}

	// Collected is a member of a local object, which a plain return would copy; the move avoids
	// that.
	return std::move(context.Collected);
}

void SceneSerializer::SerializeEntities(YAML::Emitter& out)
{
	EntityRegistry& registry = m_Scene->Registry;
	// Walks from the highest slot down. The test runs before the decrement, so 3 slots give 2, 1,
	// 0 and an empty registry gives no pass, without wrapping below zero.
	for (uint32_t index = registry.SlotCount(); index-- > 0;)
	{
		// Slots carry a version, so a handle is built from the current one and then checked; slots
		// without a live entity fail the check.
		const EntityId handle = MakeEntityId(index, registry.CurrentVersion(index));
		if (registry.Valid(handle))
			SerializeEntity(out, Entity(handle, m_Scene));
	}
}

// Writes one complete map, so the caller must have the surrounding sequence open. The entity must
// have an IDComponent.
void SceneSerializer::SerializeEntity(YAML::Emitter& out, const Entity& entity)
{
	const auto& identity = entity.GetComponent<IDComponent>();
	out << YAML::BeginMap;
	out << YAML::Key << "Entity" << YAML::Value << uint64_t(identity.ID);
	out << YAML::Key << "Layer" << YAML::Value << identity.Layer;
	if (!identity.Active)
		out << YAML::Key << "Active" << YAML::Value << false;
	if (identity.DontDestroyOnLoad)
		out << YAML::Key << "DontDestroyOnLoad" << YAML::Value << true;

	if (entity.HasComponent<TagComponent>())
	{
		out << YAML::Key << "TagComponent" << YAML::Value;
		TagRecord().Write(out, entity);
	}
	if (entity.HasComponent<NameComponent>())
		out << YAML::Key << "NameComponent" << YAML::Value << YAML::BeginMap
			<< YAML::Key << "Name" << YAML::Value << entity.GetComponent<NameComponent>().Name << YAML::EndMap;

	if (entity.HasComponent<TransformComponent>())
	{
		const auto& transform = entity.GetComponent<TransformComponent>();
		EntityRegistry& registry = entity.GetScene()->Registry;
		out << YAML::Key << "TransformComponent" << YAML::Value << YAML::BeginMap;
		WriteFields(out, transform, s_TransformFields);
		// The parent's id is written only if the handle is not null and the parent still has an
		// IDComponent; otherwise the entity is saved without a Parent key.
		if (const IDComponent* parent = registry.TryGet<IDComponent>(transform.Parent); parent && !IsNullEntity(transform.Parent))
			out << YAML::Key << "Parent" << YAML::Value << uint64_t(parent->ID);
		if (!transform.Children.empty())
		{
			out << YAML::Key << "Children" << YAML::Value << YAML::BeginSeq;
			// The list order is kept, as DeserializeEntities uses it to restore the order of the
			// children.
			for (const EntityId child : transform.Children)
				if (const IDComponent* childId = registry.TryGet<IDComponent>(child))
					out << uint64_t(childId->ID);
			out << YAML::EndSeq;
		}
		out << YAML::EndMap;
	}

	// The key is written here and the record must follow it with exactly one value, or the map
	// around it is broken.
	for (const ComponentRecord* record : ComponentWriteOrder())
		if (record->Has(entity))
		{
			out << YAML::Key << record->Key << YAML::Value;
			record->Write(out, entity);
		}

	if (entity.HasComponent<PrefabInstanceComponent>())
		WritePrefabInstance(out, entity.GetComponent<PrefabInstanceComponent>());
	out << YAML::EndMap;
}

}
