# The unit tests of the platform-free rooms and of Ormelin's parts, built for
# Linux (tests/) and for Windows (tests/platform/windows/).
set(portable_unit_tests
    ${CMAKE_CURRENT_LIST_DIR}/console/decimal_counter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/numbers/decimal_to_binary_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/numbers/powers_of_five_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/numbers/integer_token_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/numbers/real_token_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/numbers/common_tokens_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/real_text/powers_of_ten_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/real_text/real_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/real_text/real_text_reference.cpp
    ${CMAKE_CURRENT_LIST_DIR}/matrix/element_field_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/matrix/matrix_product_test.cpp
)
