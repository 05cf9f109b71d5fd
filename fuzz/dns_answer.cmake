tavrin_add_fuzzer(fuzz_dns_answer ${CMAKE_CURRENT_SOURCE_DIR}/dns_answer.cpp
    ${CMAKE_SOURCE_DIR}/src/core/protection/dns.cpp)
