# Files and locale of the POSIX platform layer.
find_package(ICU REQUIRED COMPONENTS uc i18n)
add_library(stowfold_posix_files STATIC
  ${CMAKE_CURRENT_LIST_DIR}/case_blind_resolver.cc
  ${CMAKE_CURRENT_LIST_DIR}/cp1252_locale.cc
  ${CMAKE_CURRENT_LIST_DIR}/cp1252_text.cc
  ${CMAKE_CURRENT_LIST_DIR}/folder_listing.cc
  ${CMAKE_CURRENT_LIST_DIR}/host_files.cc
  ${CMAKE_CURRENT_LIST_DIR}/io_error_posix.cc
  ${CMAKE_CURRENT_LIST_DIR}/no_replace_move.cc
  ${CMAKE_CURRENT_LIST_DIR}/posix_file_system.cc
  ${CMAKE_CURRENT_LIST_DIR}/posix_files.cc
  ${CMAKE_CURRENT_LIST_DIR}/system_calls.cc
  ${CMAKE_CURRENT_LIST_DIR}/unique_fd.cc
)
target_include_directories(stowfold_posix_files PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(stowfold_posix_files PRIVATE ICU::uc ICU::i18n)
list(APPEND stowfold_platform_parts stowfold_posix_files)
