# The rules of the source tree that no compiler checks (tests/tree/check_tree.py).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME tree_rules COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_tree.py ${CMAKE_SOURCE_DIR})
  add_test(NAME tree_layer_roots COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_tree.py
    --compile-commands ${CMAKE_BINARY_DIR}/compile_commands.json ${CMAKE_SOURCE_DIR})
  add_test(NAME tree_rules_refuse COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_tree.py --self-test)
endif()
