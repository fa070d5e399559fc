# The maker's contact lines on the parents' page: release settings, empty by
# default (an empty one leaves its line out). Plain text: no quotes,
# backslashes or line breaks.
set(TUPPO_CONTACT_MAIL "" CACHE STRING "Contact mail address shown to parents (empty: no line)")
set(TUPPO_CONTACT_ACCOUNT "" CACHE STRING "Official account (公众号) shown to parents (empty: no line)")
set(TUPPO_CONTACT_GROUP "" CACHE STRING "Parents' chat group (家长交流群) shown to parents (empty: no line)")
foreach(_tuppo_contact TUPPO_CONTACT_MAIL TUPPO_CONTACT_ACCOUNT TUPPO_CONTACT_GROUP)
  string(REGEX MATCH "[\"\\\n\r]" _tuppo_bad "${${_tuppo_contact}}")
  if(_tuppo_bad OR "${${_tuppo_contact}}" MATCHES "\\\\")
    message(FATAL_ERROR "${_tuppo_contact} must be plain text without quotes, backslashes or line breaks")
  endif()
endforeach()
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ToParents.cpp PROPERTIES
  COMPILE_DEFINITIONS "TUPPO_CONTACT_MAIL=\"${TUPPO_CONTACT_MAIL}\";TUPPO_CONTACT_ACCOUNT=\"${TUPPO_CONTACT_ACCOUNT}\";TUPPO_CONTACT_GROUP=\"${TUPPO_CONTACT_GROUP}\"")
