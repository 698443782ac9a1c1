# The settings store file (registry-export text) and the host's store factory.
add_library(stowfold_posix_store STATIC
  ${CMAKE_CURRENT_LIST_DIR}/host_settings_store.cc
  ${CMAKE_CURRENT_LIST_DIR}/reg_file_format.cc
  ${CMAKE_CURRENT_LIST_DIR}/reg_file_store.cc)
target_include_directories(stowfold_posix_store PUBLIC ${PROJECT_SOURCE_DIR})
list(APPEND stowfold_platform_parts stowfold_posix_store)
