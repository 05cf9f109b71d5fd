# scripts/run's two ways (the demo and the production build), checked through its dry run.
add_test(NAME run_script COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/run_script_check.sh ${CMAKE_SOURCE_DIR})
