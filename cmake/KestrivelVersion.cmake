# The version block's names and numbers, in one place for the Windows resources and the application-support folder.
# kestrivel_generate_version_header(<dir>) writes <dir>/kestrivel_version.h.
include_guard(GLOBAL)

set(KESTRIVEL_COMPANY_NAME "Kestrivel Labs")
set(KESTRIVEL_PRODUCT_NAME "Kestrivel")
set(KESTRIVEL_FILE_DESCRIPTION "Kestrivel")
set(KESTRIVEL_INTERNAL_NAME "Kestrivel")
set(KESTRIVEL_ORIGINAL_FILENAME "Kestrivel.exe")
set(KESTRIVEL_VERSION_MAJOR 1)
set(KESTRIVEL_VERSION_MINOR 0)
set(KESTRIVEL_VERSION_PATCH 1)
set(KESTRIVEL_VERSION_BUILD 2)
set(KESTRIVEL_VERSION_TEXT
    "${KESTRIVEL_VERSION_MAJOR}.${KESTRIVEL_VERSION_MINOR}.${KESTRIVEL_VERSION_PATCH}+${KESTRIVEL_VERSION_BUILD}")

set(KESTRIVEL_VERSION_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/kestrivel_version.h.in)

function(kestrivel_generate_version_header dir)
    configure_file(${KESTRIVEL_VERSION_TEMPLATE} ${dir}/kestrivel_version.h @ONLY)
endfunction()
