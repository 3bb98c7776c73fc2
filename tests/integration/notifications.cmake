# The notification centre's tests: its library, the agent they start, and the agent's activation
# file for the private bus.
target_link_libraries(halvio_integration_tests PRIVATE halvio_notifier_lib)
add_dependencies(halvio_integration_tests halvio-notifier)
target_compile_definitions(halvio_integration_tests PRIVATE
  HALVIO_NOTIFIER_PATH="$<TARGET_FILE:halvio-notifier>"
  HALVIO_NOTIFIER_SERVICE_FILE="${HALVIO_NOTIFIER_BUILD_TREE_SERVICE}"
  HALVIO_SYSTEM_PYTHON="/usr/bin/python3")
