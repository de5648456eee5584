# The end-to-end tables, built against this tree's programs (tests/) and
# against a Windows tree's under wine (tests/wine/).
set(e2e_tables
    ${CMAKE_CURRENT_LIST_DIR}/ormelin_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vestaro_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fault_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/load_test.cpp
)
