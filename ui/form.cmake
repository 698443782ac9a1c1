# stowfold_ui: TMainForm, the window's logic over the abstract MainView.
add_library(stowfold_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/browse_folder.cc
  ${CMAKE_CURRENT_LIST_DIR}/control_rows.cc
  ${CMAKE_CURRENT_LIST_DIR}/log_menu.cc
  ${CMAKE_CURRENT_LIST_DIR}/main_form.cc)
target_include_directories(stowfold_ui PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(stowfold_ui PUBLIC stowfold_core stowfold_settings)
