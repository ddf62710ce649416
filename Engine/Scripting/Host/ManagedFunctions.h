#pragma once

#include "Scripting/Host/String.h"

#include <cstdint>

namespace Coral {

struct InternalCallRecord
{
	String ClassName;
	String FieldName;
	void* Function;
};

// Entry points of Coral.Managed, in the order its Initialize fills them. Valid once a host started.
struct ManagedFunctions
{
	void* (*CreateAssemblyLoadContext)(String name);
	void (*UnloadAssemblyLoadContext)(void* context);
	int32_t (*LoadAssembly)(void* context, String path, int32_t* status);
	void (*GetAssemblyTypes)(int32_t assembly, int32_t* types, int32_t* count);
	int32_t (*GetTypeByName)(int32_t assembly, String name);
	String (*GetFullTypeName)(int32_t type);
	uint8_t (*IsTypeSubclassOf)(int32_t type, int32_t baseType);
	uint8_t (*IsTypeAbstract)(int32_t type);
	uint8_t (*IsTypeSZArray)(int32_t type);
	int32_t (*GetElementType)(int32_t type);
	void (*GetTypeMethods)(int32_t type, void** methods, int32_t* count);
	String (*GetMethodInfoName)(void* method);
	void (*GetTypeFields)(int32_t type, void** fields, int32_t* count);
	String (*GetFieldInfoName)(void* field);
	int32_t (*GetFieldInfoType)(void* field);
	int32_t (*GetFieldInfoAccessibility)(void* field);
	void (*GetFieldInfoAttributes)(void* field, void** attributes, int32_t* count);
	int32_t (*GetAttributeType)(void* attribute);
	void* (*CreateObject)(int32_t type, void** args, const uint8_t* codes, int32_t count);
	void (*DestroyObject)(void* handle);
	void (*InvokeMethod)(void* handle, int32_t type, int32_t nameId, String name, void** args, const uint8_t* codes, int32_t count);
	void (*InvokeStaticMethodRet)(int32_t type, int32_t nameId, String name, void** args, const uint8_t* codes, int32_t count, void* result, uint8_t resultCode);
	void (*SetFieldValue)(void* handle, int32_t type, String name, const void* value);
	void (*GetFieldValue)(void* handle, int32_t type, String name, void* value);
	void (*SetInternalCalls)(int32_t assembly, InternalCallRecord* calls, int32_t count);
};

extern ManagedFunctions s_ManagedFunctions;

}
