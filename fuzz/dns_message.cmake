tavrin_add_fuzzer(fuzz_dns_message ${CMAKE_CURRENT_SOURCE_DIR}/dns_message.cpp
    ${CMAKE_SOURCE_DIR}/src/core/protection/dns.cpp)
