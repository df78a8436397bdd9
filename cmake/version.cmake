# The project's one version number, stamped into every shipped binary.
#
# pvx_version_resource(<target> "<FileDescription>"
#                      [PRODUCT <name>] [VERSION <a.b.c[.d]>])
# gives a Windows executable or DLL target a version resource built from
# the project version (cmake/project_version.cmake; or the one given, for
# the example's stand-ins): the
# fixed numbers Windows compares and the string block Explorer's properties
# page shows. Natively it does nothing.

# windres (the toolchain's RC compiler) builds the resource scripts.
if(WIN32)
  enable_language(RC)
endif()
set(PVX_PRODUCT_NAME "Pluvex2")
set(PVX_COMPANY_NAME "Zorvi")
set(PVX_COPYRIGHT "Copyright (C) 2026 Zorvi")

function(pvx_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(A "" "PRODUCT;VERSION" "" ${ARGN})
  set(product "${PVX_PRODUCT_NAME}")
  if(A_PRODUCT)
    set(product "${A_PRODUCT}")
  endif()
  # The top-level project's version, whichever directory calls this; a
  # development build says so in its product version and flags.
  set(version "${CMAKE_PROJECT_VERSION}")
  set(label "${PVX_VERSION_LABEL}")
  set(flags "0x0L")
  if(PVX_PRERELEASE)
    set(flags "0x2L")  # VS_FF_PRERELEASE
  endif()
  if(A_VERSION)
    set(version "${A_VERSION}")
    set(label "${A_VERSION}")
    set(flags "0x0L")
  endif()
  string(REPLACE "." ";" parts "${version}")
  list(LENGTH parts count)
  if(NOT version MATCHES "^[0-9]+(\\.[0-9]+)*$" OR count GREATER 4)
    message(FATAL_ERROR "pvx_version_resource: ${version} is not a version")
  endif()
  foreach(part MAJOR MINOR PATCH TWEAK)
    list(LENGTH parts count)
    if(count)
      list(POP_FRONT parts ${part})
    else()
      set(${part} 0)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(file_type "0x2L")  # VFT_DLL
  else()
    set(file_type "0x1L")  # VFT_APP
  endif()
  # Texts go into the resource as quoted C strings: keep quotes out.
  string(REPLACE "\"" "'" description "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  # The file name is the target's own, known only at generation time.
  file(GENERATE OUTPUT ${rc} CONTENT "// Generated from cmake/version.cmake.
1 VERSIONINFO
FILEVERSION ${MAJOR},${MINOR},${PATCH},${TWEAK}
PRODUCTVERSION ${MAJOR},${MINOR},${PATCH},${TWEAK}
FILEFLAGSMASK 0x3fL
FILEFLAGS ${flags}
FILEOS 0x40004L
FILETYPE ${file_type}
FILESUBTYPE 0x0L
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"040904b0\"
    BEGIN
      VALUE \"CompanyName\", \"${PVX_COMPANY_NAME}\"
      VALUE \"FileDescription\", \"${description}\"
      VALUE \"FileVersion\", \"${MAJOR}.${MINOR}.${PATCH}.${TWEAK}\"
      VALUE \"InternalName\", \"$<TARGET_FILE_BASE_NAME:${target}>\"
      VALUE \"LegalCopyright\", \"${PVX_COPYRIGHT}\"
      VALUE \"OriginalFilename\", \"$<TARGET_FILE_NAME:${target}>\"
      VALUE \"ProductName\", \"${product}\"
      VALUE \"ProductVersion\", \"${label}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x409, 1200
  END
END
")
  target_sources(${target} PRIVATE ${rc})
endfunction()
