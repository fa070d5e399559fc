# The promotion servers: their hosts are build settings, compiled into the one
# source that builds their addresses. TUPPO_ADS_HOST / TUPPO_GOODS_HOST in the
# environment override them at run time (desktop runs against the stand-in
# server, tests). The defaults point at the stand-in's usual loopback port, so
# an unconfigured build never talks to anything but this machine. A real
# server must be named with https://; plain http is for this machine only.
set(TUPPO_ADS_HOST "http://127.0.0.1:18080" CACHE STRING "Advertising server (scheme://host[:port])")
set(TUPPO_GOODS_HOST "http://127.0.0.1:18080" CACHE STRING "Goods server of the more-apps board (scheme://host[:port])")
foreach(_tuppo_host TUPPO_ADS_HOST TUPPO_GOODS_HOST)
  if(NOT "${${_tuppo_host}}" MATCHES "^https?://[^\"\\\\ ]+$")
    message(FATAL_ERROR "${_tuppo_host} must be an https:// address")
  endif()
  if("${${_tuppo_host}}" MATCHES "^http://" AND
     NOT "${${_tuppo_host}}" MATCHES "^http://(localhost|127\\.[0-9.]+|\\[::1\\])(:[0-9]+)?/?$")
    message(FATAL_ERROR "${_tuppo_host} must be an https:// address (plain http only for this machine)")
  endif()
endforeach()
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/PromoServers.cpp PROPERTIES
  COMPILE_DEFINITIONS "TUPPO_ADS_HOST=\"${TUPPO_ADS_HOST}\";TUPPO_GOODS_HOST=\"${TUPPO_GOODS_HOST}\"")
