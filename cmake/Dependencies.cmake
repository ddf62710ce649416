# Every third-party library, found once. Subsystems link the targets named here.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

find_package(fmt CONFIG REQUIRED)
find_package(spdlog CONFIG REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(yaml-cpp CONFIG REQUIRED)
find_package(glfw3 CONFIG REQUIRED)
find_package(Vulkan REQUIRED)
find_package(Freetype REQUIRED)
find_package(assimp CONFIG REQUIRED)
find_package(box2d CONFIG REQUIRED)
find_package(SDL2 CONFIG REQUIRED)      # FAudio's config needs the SDL2 target first
find_package(FAudio CONFIG REQUIRED)

pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(MYSOFA REQUIRED IMPORTED_TARGET libmysofa)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)

# shaderc works only as the static archive linked with glslang and SPIRV-Tools in one group.
find_package(glslang CONFIG REQUIRED)
find_package(SPIRV-Tools CONFIG REQUIRED)
find_package(SPIRV-Tools-opt CONFIG REQUIRED)
find_library(SHADERC_COMBINED_LIB shaderc_combined REQUIRED)
add_library(zv_shaderc STATIC IMPORTED GLOBAL)
set_target_properties(zv_shaderc PROPERTIES IMPORTED_LOCATION ${SHADERC_COMBINED_LIB}
  INTERFACE_LINK_LIBRARIES "glslang::glslang;glslang::SPIRV;SPIRV-Tools-opt;SPIRV-Tools-static;Threads::Threads")
add_library(zv::shaderc ALIAS zv_shaderc)

find_package(spirv_cross_core CONFIG REQUIRED)
find_package(spirv_cross_glsl CONFIG REQUIRED)
find_package(spirv_cross_hlsl CONFIG REQUIRED)
find_package(spirv_cross_reflect CONFIG REQUIRED)

find_library(FREEIMAGE_LIB freeimage REQUIRED)
add_library(zv_freeimage UNKNOWN IMPORTED GLOBAL)
set_target_properties(zv_freeimage PROPERTIES IMPORTED_LOCATION ${FREEIMAGE_LIB})
add_library(zv::freeimage ALIAS zv_freeimage)

add_library(zv_recast INTERFACE)
foreach(lib Recast Detour DetourCrowd)
  find_library(RECAST_${lib}_LIB ${lib} REQUIRED)
  target_link_libraries(zv_recast INTERFACE ${RECAST_${lib}_LIB})
endforeach()
add_library(zv::recast ALIAS zv_recast)

# The .NET host library ships in the SDK's packs folder, beside hostfxr's header.
find_program(DOTNET_EXECUTABLE dotnet REQUIRED)
get_filename_component(DOTNET_REAL ${DOTNET_EXECUTABLE} REALPATH)
get_filename_component(DOTNET_ROOT ${DOTNET_REAL} DIRECTORY)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
  set(DOTNET_RID linux-arm64)
else()
  set(DOTNET_RID linux-x64)
endif()
file(GLOB NETHOST_CANDIDATES ${DOTNET_ROOT}/packs/Microsoft.NETCore.App.Host.${DOTNET_RID}/*/runtimes/${DOTNET_RID}/native/nethost.h)
list(SORT NETHOST_CANDIDATES COMPARE NATURAL ORDER DESCENDING)
list(GET NETHOST_CANDIDATES 0 NETHOST_HEADER)
get_filename_component(NETHOST_DIR ${NETHOST_HEADER} DIRECTORY)
add_library(zv_nethost STATIC IMPORTED GLOBAL)
set_target_properties(zv_nethost PROPERTIES IMPORTED_LOCATION ${NETHOST_DIR}/libnethost.a
  INTERFACE_INCLUDE_DIRECTORIES ${NETHOST_DIR} INTERFACE_LINK_LIBRARIES ${CMAKE_DL_LIBS})
add_library(zv::nethost ALIAS zv_nethost)

find_package(GTest CONFIG)
find_package(benchmark CONFIG)
