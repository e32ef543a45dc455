# The browser extension (browser/): one source, built into an unpacked extension per browser in
# <build>/browser/chromium and <build>/browser/firefox (and movrel-firefox.xpi), and the native
# messaging host manifests that let exactly this extension start movrel-host.

set(MOVREL_HOST_NAME org.movrel.host)
# Chromium derives the extension's id from this public key; Firefox takes the id as it stands.
set(MOVREL_CHROMIUM_KEY "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAu+jG5Lbhe3sddAodndw/6sgaFA88NrGkbfN5bXgZdoqvqSGQ6WKf5wRZZH7D3qvMUdS0CB+bT8y7gcnXTrLIoKMIOdSStg5ONlpiOM029rzcS+Yz5o4PkfvUHV66NqpBiphjnxQFExTSvSFOJGGnHv+31+Thg7+kvpNDJz8fCSqqRIzMWqt1EZcrCi9q8BUtKlyPit1NIOUcqGSAfwphzRl1o+Bf0YOMpcEFQCYVLjhZRWpZpT7o36squ2mUsofCfNAX8mgIAPGDB40mCUDkYUZAY/nZTT11Y6j99+YsTHLrUg/uy2VD5HOjVZ1sY1lXmbm2RbGc+OpLG+bft71kdwIDAQAB")
set(MOVREL_CHROMIUM_ID "mnckmodffbncjcjnkabmmnihgmcihihm")
set(MOVREL_GECKO_ID "movrel@movrel.org")

set(_src ${CMAKE_SOURCE_DIR}/browser)
set(_out ${CMAKE_BINARY_DIR}/browser)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_src}/manifest.json)
file(READ ${_src}/manifest.json _manifest)
string(REPLACE "@VERSION@" "${PROJECT_VERSION}" _manifest "${_manifest}")

# Chromium: a service worker, the fixed key, and the DevTools protocol for whole-page pictures.
set(_chromium "${_manifest}")
string(JSON _chromium SET "${_chromium}" key "\"${MOVREL_CHROMIUM_KEY}\"")
string(JSON _chromium SET "${_chromium}" background "{\"service_worker\": \"background.js\"}")
string(JSON _n LENGTH "${_chromium}" permissions)
string(JSON _chromium SET "${_chromium}" permissions ${_n} "\"debugger\"")
# Firefox: an event page and the fixed add-on id.
set(_firefox "${_manifest}")
string(JSON _firefox SET "${_firefox}" background "{\"scripts\": [\"background.js\"]}")
# 140 is the ESR that knows data_collection_permissions (the extension collects nothing).
string(JSON _firefox SET "${_firefox}" browser_specific_settings
       "{\"gecko\": {\"id\": \"${MOVREL_GECKO_ID}\", \"strict_min_version\": \"140.0\",
         \"data_collection_permissions\": {\"required\": [\"none\"]}},
         \"gecko_android\": {\"strict_min_version\": \"142.0\"}}")

file(GLOB _files RELATIVE ${_src} CONFIGURE_DEPENDS ${_src}/*.js ${_src}/icons/*.png)
foreach(_browser chromium firefox)
    file(WRITE ${_out}/${_browser}/manifest.json.new "${_${_browser}}\n")
    file(COPY_FILE ${_out}/${_browser}/manifest.json.new ${_out}/${_browser}/manifest.json
         ONLY_IF_DIFFERENT)
    file(REMOVE ${_out}/${_browser}/manifest.json.new)
    foreach(_file ${_files})
        configure_file(${_src}/${_file} ${_out}/${_browser}/${_file} COPYONLY)
    endforeach()
endforeach()

# The Firefox package: a zip of the unpacked folder.
list(TRANSFORM _files PREPEND ${_out}/firefox/ OUTPUT_VARIABLE _firefox_files)
add_custom_command(OUTPUT ${_out}/movrel-firefox.xpi
    COMMAND ${CMAKE_COMMAND} -E tar cf ${_out}/movrel-firefox.xpi --format=zip manifest.json ${_files}
    WORKING_DIRECTORY ${_out}/firefox
    DEPENDS ${_out}/firefox/manifest.json ${_firefox_files})
add_custom_target(browser_extension ALL DEPENDS ${_out}/movrel-firefox.xpi)

# Host manifests. The path of the host is written when they are made: for the build tree here (the
# tests and `./movrel.sh browser` use them), for an installation at install time (the prefix is
# known only then).
set(MOVREL_HOST_CHROMIUM_JSON [=[{
  "name": "@MOVREL_HOST_NAME@",
  "description": "モヴレル: 見ているページをスクラップブックに送る",
  "path": "@HOST_PATH@",
  "type": "stdio",
  "allowed_origins": ["chrome-extension://@MOVREL_CHROMIUM_ID@/"]
}
]=])
set(MOVREL_HOST_FIREFOX_JSON [=[{
  "name": "@MOVREL_HOST_NAME@",
  "description": "モヴレル: 見ているページをスクラップブックに送る",
  "path": "@HOST_PATH@",
  "type": "stdio",
  "allowed_extensions": ["@MOVREL_GECKO_ID@"]
}
]=])
foreach(_browser CHROMIUM FIREFOX)
    string(TOLOWER ${_browser} _name)
    set(HOST_PATH $<TARGET_FILE:movrel-host>)
    string(CONFIGURE "${MOVREL_HOST_${_browser}_JSON}" _json @ONLY)
    file(GENERATE OUTPUT ${_out}/host/${_name}/${MOVREL_HOST_NAME}.json CONTENT "${_json}")
    set(HOST_PATH __HOST_PATH__)
    string(CONFIGURE "${MOVREL_HOST_${_browser}_JSON}" _json @ONLY)
    file(WRITE ${_out}/host/${_name}.json.in "${_json}")
endforeach()
