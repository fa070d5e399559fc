# The share settings: build settings compiled into ShareSettings.cpp only.
# The application key is the analytics key (TUPPO_UMENG_APPKEY).
# The WeChat secret has no default: it is never kept in the repository. Left
# empty, sharing to WeChat is off in this build (the environment variable
# TUPPO_WEIXIN_SECRET can still supply one at run time, as tests do).
set(TUPPO_SHARE_SITE "http://127.0.0.1:18080" CACHE STRING "Web server of the shared page (scheme://host[:port])")
set(TUPPO_WEIXIN_APPID "wx5e3c1a9b7d2f4e60" CACHE STRING "WeChat application id (two letters and 16 hex digits)")
set(TUPPO_WEIXIN_SECRET "" CACHE STRING "WeChat application secret (32 hex digits; empty: no sharing to WeChat)")
if(NOT "${TUPPO_SHARE_SITE}" MATCHES "^https?://[^\"\\\\ /]+$")
  message(FATAL_ERROR "TUPPO_SHARE_SITE must be an http:// or https:// address without a path")
endif()
if(NOT "${TUPPO_WEIXIN_APPID}" MATCHES "^[a-z][a-z][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]$")
  message(FATAL_ERROR "TUPPO_WEIXIN_APPID must be two letters followed by 16 hexadecimal digits")
endif()
if("${TUPPO_WEIXIN_SECRET}" STREQUAL "")
  message(STATUS "Sharing to WeChat is off in this build: TUPPO_WEIXIN_SECRET is empty "
                 "(set it with -DTUPPO_WEIXIN_SECRET=<32 hex digits>)")
else()
  if(NOT "${TUPPO_WEIXIN_SECRET}" MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "TUPPO_WEIXIN_SECRET must be 32 hexadecimal digits")
  endif()
  string(LENGTH "${TUPPO_WEIXIN_SECRET}" _tuppo_secret_length)
  if(NOT _tuppo_secret_length EQUAL 32)
    message(FATAL_ERROR "TUPPO_WEIXIN_SECRET must be 32 hexadecimal digits")
  endif()
  message(STATUS "Sharing to WeChat is on (TUPPO_WEIXIN_SECRET is set)")
endif()
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ShareSettings.cpp PROPERTIES
  COMPILE_DEFINITIONS "TUPPO_SHARE_SITE=\"${TUPPO_SHARE_SITE}\";TUPPO_WEIXIN_APPID=\"${TUPPO_WEIXIN_APPID}\";TUPPO_WEIXIN_SECRET=\"${TUPPO_WEIXIN_SECRET}\"")
