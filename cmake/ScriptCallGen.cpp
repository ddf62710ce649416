// Build-time generator: reads the script-call table and writes the native declarations with
// their signature checks, the registration list and the managed declarations of InternalCalls;
// and reads the host's export table and writes both sides of the export list.
//
//   ScriptCallGen <table> <native output dir> <managed output file>
//   ScriptCallGen --exports <export table> <native header> <managed output file>
//
// Outputs are rewritten only when their text changes, so an unchanged table rebuilds nothing.
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Form
{
	const char* Native;
	const char* Managed;
};

// Argument forms; results use the same names where they overlap.
const std::map<std::string, Form> ArgumentForms = {
	{ "uuid", { "uint64_t", "ulong" } },
	{ "handle", { "uint64_t", "ulong" } },
	{ "int", { "int32_t", "int" } },
	{ "float", { "float", "float" } },
	{ "double", { "double", "double" } },
	{ "bool", { "bool", "byte" } },
	{ "string", { "const Coral::String&", "HostString*" } },
	{ "array", { "const Coral::Array&", "HostArray*" } },
	{ "vec2", { "const glm::vec2*", "Vector2*" } },
	{ "vec3", { "const glm::vec3*", "Vector3*" } },
	{ "vec4", { "const glm::vec4*", "Vector4*" } },
	{ "quat", { "const glm::vec4*", "Quaternion*" } },
	{ "out:bool", { "bool*", "byte*" } },
	{ "out:vec2", { "glm::vec2*", "Vector2*" } },
	{ "out:vec3", { "glm::vec3*", "Vector3*" } },
	{ "out:vec4", { "glm::vec4*", "Vector4*" } },
	{ "out:quat", { "glm::vec4*", "Quaternion*" } },
	{ "out:hit3d", { "ScriptRaycastHit*", "ScriptRaycastHit*" } },
	{ "out:hit2d", { "ScriptRaycastHit2D*", "ScriptRaycastHit2D*" } },
};

const std::map<std::string, Form> ResultForms = {
	{ "void", { "void", "void" } },
	{ "bool", { "bool", "byte" } },
	{ "int", { "int32_t", "int" } },
	{ "float", { "float", "float" } },
	{ "double", { "double", "double" } },
	{ "uuid", { "uint64_t", "ulong" } },
	{ "handle", { "uint64_t", "ulong" } },
	{ "string", { "Coral::String", "HostString" } },
	{ "object", { "void*", "System.IntPtr" } },
};

struct Row
{
	std::string Family;
	std::string Operation;
	std::string Result;
	std::vector<std::string> Arguments;
	bool Registered = false;
	bool Leaf = false; // short, never blocks, never calls back into managed code

	std::string Name() const { return Family + "_" + Operation; }

	std::string NativePointerType() const
	{
		std::string type = std::string(ResultForms.at(Result).Native) + " (*)(";
		for (size_t i = 0; i < Arguments.size(); ++i)
			type += (i ? ", " : "") + std::string(ArgumentForms.at(Arguments[i]).Native);
		return type + ")";
	}

	std::string NativeDeclaration() const
	{
		std::string text = std::string(ResultForms.at(Result).Native) + " " + Name() + "(";
		for (size_t i = 0; i < Arguments.size(); ++i)
			text += (i ? ", " : "") + std::string(ArgumentForms.at(Arguments[i]).Native);
		return text + ");";
	}

	std::string ManagedPointerType() const
	{
		// A leaf call skips the runtime's thread-state switch, which costs more than the call's work.
		std::string type = Leaf ? "delegate* unmanaged[SuppressGCTransition]<" : "delegate* unmanaged<";
		for (const std::string& argument : Arguments)
			type += std::string(ArgumentForms.at(argument).Managed) + ", ";
		return type + ResultForms.at(Result).Managed + ">";
	}
};

bool Fail(const std::string& table, int line, const std::string& message)
{
	std::fprintf(stderr, "%s:%d: %s\n", table.c_str(), line, message.c_str());
	return false;
}

bool ReadTable(const std::string& path, std::vector<Row>& rows, std::vector<std::string>& families)
{
	std::ifstream in(path);
	if (!in)
		return Fail(path, 0, "cannot open the table");
	std::set<std::string> names;
	std::string family;
	bool registered = false;
	std::string text;
	for (int line = 1; std::getline(in, text); ++line)
	{
		if (size_t hash = text.find('#'); hash != std::string::npos)
			text.resize(hash);
		std::istringstream words(text);
		std::vector<std::string> fields;
		for (std::string word; words >> word;)
			fields.push_back(word);
		if (fields.empty())
			continue;
		if (fields[0] == "family")
		{
			if (fields.size() != 3 || (fields[2] != "registered" && fields[2] != "pending"))
				return Fail(path, line, "expected: family NAME registered|pending");
			family = fields[1];
			registered = fields[2] == "registered";
			families.push_back(family);
			continue;
		}
		if (fields.size() < 3)
			return Fail(path, line, "expected: Family Operation Result Arguments...");
		if (fields[0] != family)
			return Fail(path, line, "row of family " + fields[0] + " under the heading of " + family);
		Row row{ fields[0], fields[1], fields[2], { fields.begin() + 3, fields.end() }, registered };
		if (!row.Arguments.empty() && row.Arguments.back() == "@leaf")
		{
			row.Leaf = true;
			row.Arguments.pop_back();
		}
		if (!ResultForms.count(row.Result))
			return Fail(path, line, "unknown result form " + row.Result);
		for (const std::string& argument : row.Arguments)
			if (!ArgumentForms.count(argument))
				return Fail(path, line, "unknown argument form " + argument);
		if (!names.insert(row.Name()).second)
			return Fail(path, line, row.Name() + " is listed twice");
		rows.push_back(std::move(row));
	}
	return true;
}

bool WriteIfChanged(const std::string& path, const std::string& text)
{
	{
		std::ifstream in(path, std::ios::binary);
		std::ostringstream old;
		old << in.rdbuf();
		if (in && old.str() == text)
			return true;
	}
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << text;
	if (!out)
		std::fprintf(stderr, "cannot write %s\n", path.c_str());
	return bool(out);
}

const char* Banner = "// Generated by ScriptCallGen from Engine/Scripting/ScriptCalls.table; do not edit.\n";

std::string NativeHeader(const std::vector<Row>& rows, const std::vector<std::string>& families)
{
	std::string text = Banner;
	text += "#pragma once\n\n#include \"Scripting/ScriptCallTypes.h\"\n\n#include <type_traits>\n\n";
	text += "namespace Zelvane::ScriptCalls {\n\n";
	text += "inline constexpr int TableRowCount = " + std::to_string(rows.size()) + ";\n";
	for (const std::string& family : families)
	{
		text += "\n// " + family + "\n";
		for (const Row& row : rows)
			if (row.Family == family)
				text += row.NativeDeclaration() + "\n";
	}
	text += "\n}\n\n";
	// A body with another signature becomes a second overload, and taking its address then fails.
	text += "// Placed after a family's bodies: each body must have its table signature exactly.\n";
	for (const std::string& family : families)
	{
		text += "#define ZELVANE_CHECK_SCRIPT_CALLS_" + family + "() \\\n";
		for (const Row& row : rows)
			if (row.Family == family)
				text += "\tstatic_assert(std::is_same_v<decltype(&" + row.Name() + "), " + row.NativePointerType() + ">); \\\n";
		text += "\tstatic_assert(true)\n";
	}
	return text;
}

std::string RowList(const std::vector<Row>& rows)
{
	std::string text = Banner;
	for (const Row& row : rows)
		text += "{ \"" + row.Family + "\", \"" + row.Operation + "\", " + (row.Registered ? "true" : "false") + " },\n";
	return text;
}

std::string RegistrationList(const std::vector<Row>& rows)
{
	std::string text = Banner;
	for (const Row& row : rows)
		if (row.Registered)
			text += "{ \"" + row.Name() + "_Native\", reinterpret_cast<void*>(static_cast<" + row.NativePointerType() + ">(&ScriptCalls::" + row.Name() + ")) },\n";
	return text;
}

std::string ManagedDeclarations(const std::vector<Row>& rows)
{
	std::string text = Banner;
	text += "namespace ZelvaneEngine;\n\n";
	text += "// Filled by the engine when it loads the assemblies, one field per registered native function.\n";
	text += "#pragma warning disable CS0649 // assigned by the engine through reflection\n";
	text += "internal static unsafe partial class InternalCalls\n{\n";
	std::string family;
	for (const Row& row : rows)
	{
		if (!row.Registered)
			continue;
		if (row.Family != family)
		{
			if (!family.empty())
				text += "\n";
			family = row.Family;
			text += "\t// " + family + "\n";
		}
		text += "\tinternal static " + row.ManagedPointerType() + " " + row.Name() + "_Native;\n";
	}
	text += "}\n#pragma warning restore CS0649\n";
	return text;
}

// The host's exports: native type, managed type.
const std::map<std::string, Form> ExportForms = {
	{ "void", { "void", "void" } },
	{ "int", { "int32_t", "int" } },
	{ "byte", { "uint8_t", "byte" } },
	{ "pointer", { "void*", "IntPtr" } },
	{ "string", { "String", "NativeString" } },
	{ "int*", { "int32_t*", "int*" } },
	{ "pointer*", { "void**", "IntPtr*" } },
	{ "args", { "void**", "void**" } },
	{ "codes", { "const uint8_t*", "byte*" } },
	{ "value", { "const void*", "void*" } },
	{ "result", { "void*", "void*" } },
	{ "calls", { "InternalCallRecord*", "InternalCall*" } },
};

struct Export
{
	std::string Name;
	std::vector<std::string> Forms; // result first
};

bool ReadExports(const std::string& path, std::vector<Export>& exports)
{
	std::ifstream in(path);
	if (!in)
		return Fail(path, 0, "cannot open the table");
	std::set<std::string> names;
	std::string text;
	for (int line = 1; std::getline(in, text); ++line)
	{
		if (size_t hash = text.find('#'); hash != std::string::npos)
			text.resize(hash);
		std::istringstream words(text);
		Export entry;
		if (!(words >> entry.Name))
			continue;
		for (std::string word; words >> word;)
		{
			if (!ExportForms.count(word) || (word == "void" && !entry.Forms.empty()))
				return Fail(path, line, "unknown form " + word);
			entry.Forms.push_back(word);
		}
		if (entry.Forms.empty())
			return Fail(path, line, "expected: Name Result Arguments...");
		if (!names.insert(entry.Name).second)
			return Fail(path, line, entry.Name + " is listed twice");
		exports.push_back(std::move(entry));
	}
	return true;
}

std::string NativeExports(const std::vector<Export>& exports)
{
	std::string text = "// Generated by ScriptCallGen from Engine/Scripting/Host/ManagedExports.table; do not edit.\n";
	text += "// Members of ManagedFunctions, in the order Coral.Managed hands them over.\n";
	for (const Export& entry : exports)
	{
		text += std::string(ExportForms.at(entry.Forms[0]).Native) + " (*" + entry.Name + ")(";
		for (size_t i = 1; i < entry.Forms.size(); ++i)
			text += (i > 1 ? ", " : "") + std::string(ExportForms.at(entry.Forms[i]).Native);
		text += ");\n";
	}
	return text;
}

std::string ManagedExports(const std::vector<Export>& exports)
{
	std::string text = "// Generated by ScriptCallGen from Engine/Scripting/Host/ManagedExports.table; do not edit.\n";
	text += "using System;\n\nnamespace Coral.Managed;\n\npublic static unsafe partial class ManagedHost\n{\n";
	text += "\t// The entry points in the order of the native ManagedFunctions record; each must have its table signature.\n";
	text += "\tprivate static IntPtr[] Exports() => new IntPtr[]\n\t{\n";
	for (const Export& entry : exports)
	{
		text += "\t\t(IntPtr)(delegate* unmanaged<";
		for (size_t i = 1; i < entry.Forms.size(); ++i)
			text += std::string(ExportForms.at(entry.Forms[i]).Managed) + ", ";
		text += std::string(ExportForms.at(entry.Forms[0]).Managed) + ">)&" + entry.Name + ",\n";
	}
	text += "\t};\n}\n";
	return text;
}

}

int main(int argc, char** argv)
{
	if (argc == 5 && std::string(argv[1]) == "--exports")
	{
		std::vector<Export> exports;
		if (!ReadExports(argv[2], exports))
			return 1;
		const bool ok = WriteIfChanged(argv[3], NativeExports(exports));
		return WriteIfChanged(argv[4], ManagedExports(exports)) && ok ? 0 : 1;
	}
	if (argc != 4)
	{
		std::fprintf(stderr, "usage: ScriptCallGen <table> <native output dir> <managed output file>\n"
			"       ScriptCallGen --exports <export table> <native header> <managed output file>\n");
		return 2;
	}
	std::vector<Row> rows;
	std::vector<std::string> families;
	if (!ReadTable(argv[1], rows, families))
		return 1;
	const std::string nativeDir = argv[2];
	bool ok = WriteIfChanged(nativeDir + "/ScriptCalls.gen.h", NativeHeader(rows, families));
	ok = WriteIfChanged(nativeDir + "/ScriptCallRows.gen.inc", RowList(rows)) && ok;
	ok = WriteIfChanged(nativeDir + "/ScriptCallRegistration.gen.inc", RegistrationList(rows)) && ok;
	ok = WriteIfChanged(argv[3], ManagedDeclarations(rows)) && ok;
	return ok ? 0 : 1;
}
