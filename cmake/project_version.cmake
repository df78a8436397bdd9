# The project's one version, read before project() so that project() takes
# it: the PLUVEX2_VERSION define of include/Pluvex2.nsh (MAJOR.MINOR.PATCH),
# the version installer scripts compare with the loaded plug-in's.
#
# CHANGELOG.md decides whether this tree is that release or work towards it:
# - the newest released section is this version and [Unreleased] lists
#   nothing: the release itself, PVX_VERSION_LABEL = PVX_VERSION;
# - the version is above every released section: a development build of
#   the next release, PVX_VERSION_LABEL = PVX_VERSION-dev (the archive's
#   name and the binaries' product version say so, and their version
#   resources carry the pre-release flag);
# - anything else (changes listed under a version already released, or a
#   version below a released one) stops the configuration: the version has
#   to move past the newest release first.
set(pvx_nsh ${CMAKE_CURRENT_LIST_DIR}/../include/Pluvex2.nsh)
set(pvx_changelog ${CMAKE_CURRENT_LIST_DIR}/../CHANGELOG.md)
cmake_path(NORMAL_PATH pvx_nsh)
cmake_path(NORMAL_PATH pvx_changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pvx_nsh} ${pvx_changelog})

file(STRINGS ${pvx_nsh} pvx_lines REGEX "^!define PLUVEX2_VERSION ")
list(LENGTH pvx_lines pvx_count)
if(NOT pvx_count EQUAL 1 OR NOT pvx_lines MATCHES "^!define PLUVEX2_VERSION \"([0-9]+\\.[0-9]+\\.[0-9]+)\"[ \t]*$")
  message(FATAL_ERROR "${pvx_nsh} must hold one line !define PLUVEX2_VERSION \"MAJOR.MINOR.PATCH\"")
endif()
set(PVX_VERSION ${CMAKE_MATCH_1})

# The sections in order: [Unreleased] and its entries, then the newest
# released version.
file(STRINGS ${pvx_changelog} pvx_lines)
set(pvx_section "")
set(pvx_unreleased_entries 0)
set(pvx_newest "")
foreach(line IN LISTS pvx_lines)
  if(line MATCHES "^## \\[([^]]+)\\]")
    set(pvx_section ${CMAKE_MATCH_1})
    if(NOT pvx_section STREQUAL "Unreleased")
      if(NOT pvx_section MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
        message(FATAL_ERROR "${pvx_changelog}: section [${pvx_section}] is not a version")
      endif()
      set(pvx_newest ${pvx_section})
      break()
    endif()
  elseif(pvx_section STREQUAL "Unreleased" AND line MATCHES "^[ \t]*[-*] ")
    math(EXPR pvx_unreleased_entries "${pvx_unreleased_entries} + 1")
  endif()
endforeach()

if(pvx_newest STREQUAL PVX_VERSION AND pvx_unreleased_entries EQUAL 0)
  set(PVX_VERSION_LABEL ${PVX_VERSION})
  set(PVX_PRERELEASE OFF)
elseif(pvx_newest STREQUAL "" OR PVX_VERSION VERSION_GREATER pvx_newest)
  set(PVX_VERSION_LABEL ${PVX_VERSION}-dev)
  set(PVX_PRERELEASE ON)
else()
  message(FATAL_ERROR "Version ${PVX_VERSION} (PLUVEX2_VERSION in include/Pluvex2.nsh) does "
    "not follow CHANGELOG.md: its newest release is [${pvx_newest}] and [Unreleased] lists "
    "${pvx_unreleased_entries} change(s). Raise the version past ${pvx_newest} for work "
    "towards the next release; cut a release by moving [Unreleased]'s entries under its own "
    "section (docs/releasing.md).")
endif()
unset(pvx_nsh)
unset(pvx_changelog)
unset(pvx_lines)
unset(pvx_count)
unset(pvx_section)
# For the release script, which reads it from the cache.
set(PVX_VERSION_LABEL ${PVX_VERSION_LABEL} CACHE INTERNAL "The version the archive and the binaries are named after")
