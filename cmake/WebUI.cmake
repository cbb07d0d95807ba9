# The editor's page: webui/ built with its own tools (npm, Vite), zipped
# reproducibly into webui.zip and embedded in the plug-in as WebUIBinaryData.
# Node.js, npm and zip come from the machine; scripts/setup.sh checks for them.
option(VELMORA_WEB_DEV_SERVER
       "Load the editor's page from the front end's development server at http://127.0.0.1:5173 (live reload)" OFF)

find_program(VELMORA_NPM npm)
find_program(VELMORA_ZIP zip)
if(NOT VELMORA_NPM OR NOT VELMORA_ZIP)
    message(FATAL_ERROR "The editor's page needs npm and zip: run scripts/setup.sh")
endif()

set(VELMORA_WEBUI_SOURCE_DIR "${PROJECT_SOURCE_DIR}/webui")
set(VELMORA_WEBUI_DIST "${CMAKE_BINARY_DIR}/webui/dist")
set(VELMORA_WEBUI_ZIP "${CMAKE_BINARY_DIR}/webui/webui.zip")

file(GLOB_RECURSE _webui_sources CONFIGURE_DEPENDS
     "${VELMORA_WEBUI_SOURCE_DIR}/src/*"
     "${VELMORA_WEBUI_SOURCE_DIR}/scripts/*")

add_custom_command(OUTPUT "${VELMORA_WEBUI_ZIP}"
    COMMAND "${CMAKE_COMMAND}" -E env "VELMORA_JUCE_DIR=${VELMORA_JUCE_DIR}"
            "${VELMORA_WEBUI_SOURCE_DIR}/scripts/build-archive.sh" "${VELMORA_WEBUI_DIST}" "${VELMORA_WEBUI_ZIP}"
    DEPENDS ${_webui_sources}
            "${VELMORA_WEBUI_SOURCE_DIR}/index.html"
            "${VELMORA_WEBUI_SOURCE_DIR}/package.json"
            "${VELMORA_WEBUI_SOURCE_DIR}/package-lock.json"
            "${VELMORA_WEBUI_SOURCE_DIR}/tsconfig.json"
            "${VELMORA_WEBUI_SOURCE_DIR}/vite.config.ts"
    WORKING_DIRECTORY "${VELMORA_WEBUI_SOURCE_DIR}"
    COMMENT "Building the editor's page (webui/)"
    VERBATIM)

juce_add_binary_data(velmora_webui_data
    NAMESPACE WebUIBinaryData
    HEADER_NAME WebUIBinaryData.h
    SOURCES "${VELMORA_WEBUI_ZIP}")
