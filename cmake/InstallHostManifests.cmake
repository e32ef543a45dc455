# Install-time: the native messaging host manifests with the installed host's path.
set(_prefix "${CMAKE_INSTALL_PREFIX}")
if(_prefix STREQUAL "/usr")
    set(_etc /etc)
else()
    set(_etc "${_prefix}/etc")
endif()
set(_host "${_prefix}/${MOVREL_BINDIR}/movrel-host")
set(_places
    chromium "${_etc}/chromium/native-messaging-hosts"
    chromium "${_etc}/opt/chrome/native-messaging-hosts"
    firefox "${_prefix}/lib/mozilla/native-messaging-hosts")
while(_places)
    list(POP_FRONT _places _browser _folder)
    file(READ "${MOVREL_BROWSER_DIR}/host/${_browser}.json.in" _json)
    string(REPLACE "__HOST_PATH__" "${_host}" _json "${_json}")
    file(WRITE "${MOVREL_BROWSER_DIR}/host/${_browser}.installed.json" "${_json}")
    file(INSTALL "${MOVREL_BROWSER_DIR}/host/${_browser}.installed.json"
         DESTINATION "${_folder}" RENAME "${MOVREL_HOST_NAME}.json")
endwhile()
