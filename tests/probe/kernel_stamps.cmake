# Reading the kernel's send and receipt stamps and choosing the round trip from them.
echolotse_add_test(test_kernel_stamps SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_kernel_stamps.cpp)
