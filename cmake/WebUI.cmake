# The editor's page, packed into webui.zip and embedded in the plug-in as
# WebUIBinaryData. Without a page to build, an empty archive is embedded and
# the editor serves its built-in page that says how to build the real one.
option(VELMORA_WEB_DEV_SERVER
       "Load the editor's page from the front end's development server at http://127.0.0.1:5173 (live reload)" OFF)

set(VELMORA_WEBUI_ZIP "${CMAKE_CURRENT_BINARY_DIR}/webui/webui.zip")
set(VELMORA_WEBUI_SOURCE_DIR "${PROJECT_SOURCE_DIR}/webui")

if(EXISTS "${VELMORA_WEBUI_SOURCE_DIR}/package.json")
    include("${CMAKE_CURRENT_LIST_DIR}/WebUIPage.cmake")
else()
    set(_empty_list "${CMAKE_CURRENT_BINARY_DIR}/webui/empty-file-list")
    file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/webui")
    file(WRITE "${_empty_list}" "")
    add_custom_command(OUTPUT "${VELMORA_WEBUI_ZIP}"
        COMMAND "${CMAKE_COMMAND}" -E tar cf webui.zip --format=zip "--files-from=${_empty_list}"
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/webui"
        COMMENT "No page in webui/: embedding an empty archive"
        VERBATIM)
endif()

juce_add_binary_data(velmora_webui_data
    NAMESPACE WebUIBinaryData
    HEADER_NAME WebUIBinaryData.h
    SOURCES "${VELMORA_WEBUI_ZIP}")
