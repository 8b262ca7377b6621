# Extra pieces of the tests that the per-area glob does not make: the test
# plug-in modules that the host program's tests load, and the screen test of
# the host program.

# valdrune_screen_test(<name> <program> <filter> [XVFB] [SCREENSHOTS]
#                      [TIMEOUT <seconds>] [ENV <variable=value>...])
# The test program's tests that match the gtest filter, registered as the
# one test <name>, which holds the virtual X server lock (the screen tests start an X server each
# and hold keys on the real clock: one at a time, so that neither the
# display numbers nor the timing of one depends on the others). XVFB: the
# program itself runs under xvfb-run on a 1280x1024 screen with the xcb
# platform; otherwise it runs offscreen (and starts the host program under
# an X server of its own). ENV: more of the environment, after the
# platform; SCREENSHOTS: the pictures' folder last. TIMEOUT: 120 unless given.
function(valdrune_screen_test name program filter)
  cmake_parse_arguments(SCREEN "XVFB;SCREENSHOTS" "TIMEOUT" "ENV" ${ARGN})
  if(SCREEN_XVFB)
    add_test(NAME ${name}
      COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${program}> --gtest_filter=${filter})
    set(environment "QT_QPA_PLATFORM=xcb")
  else()
    add_test(NAME ${name} COMMAND ${program} --gtest_filter=${filter})
    set(environment "QT_QPA_PLATFORM=offscreen")
  endif()
  list(APPEND environment ${SCREEN_ENV})
  if(SCREEN_SCREENSHOTS)
    list(APPEND environment "VALDRUNE_SCREENSHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/screenshots")
  endif()
  if(NOT SCREEN_TIMEOUT)
    set(SCREEN_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${environment}"
    TIMEOUT ${SCREEN_TIMEOUT}
    RESOURCE_LOCK xvfb)
endfunction()

# What the tests that run the host program are given: the host program and
# the plug-in folder of the real modules.
set(HOST_RUN_ENV "VALDRUNE_HOST=$<TARGET_FILE:valdrune-host>" "VALDRUNE_PLUGINS=${VALDRUNE_PLUGIN_DIR}")

set(TEST_PLUGIN_DIR ${CMAKE_CURRENT_BINARY_DIR}/plugins)
set(TEST_BROKEN_PLUGIN_DIR ${CMAKE_CURRENT_BINARY_DIR}/brokenplugins)

# A complete module, named like the real ones (no prefix, ".so"), and one
# that lacks most of the six exports. Like the real modules they take the
# platform from the program that loads them.
add_library(TestModule MODULE ${CMAKE_CURRENT_SOURCE_DIR}/support/testmodule/testmodule.cpp)
add_library(TestModuleIncomplete MODULE ${CMAKE_CURRENT_SOURCE_DIR}/support/testmodule/testmodule.cpp)
foreach(module TestModule TestModuleIncomplete)
  target_include_directories(${module} PRIVATE $<TARGET_PROPERTY:platform,INTERFACE_INCLUDE_DIRECTORIES>)
  set_target_properties(${module} PROPERTIES PREFIX "")
endforeach()
target_compile_definitions(TestModuleIncomplete PRIVATE TESTMODULE_INCOMPLETE)
set_target_properties(TestModule PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${TEST_PLUGIN_DIR})
set_target_properties(TestModuleIncomplete PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${TEST_BROKEN_PLUGIN_DIR})

if(TARGET test_hostapp)
  add_dependencies(test_hostapp TestModule TestModuleIncomplete)
  # The modules resolve the platform from the test program: all of it goes
  # in (before the ordinary link of the library) and is exported.
  target_link_options(test_hostapp PRIVATE
    "LINKER:--whole-archive" "$<TARGET_FILE:platform>" "LINKER:--no-whole-archive")
  set_target_properties(test_hostapp PROPERTIES ENABLE_EXPORTS ON)
  target_link_libraries(test_hostapp PRIVATE ${CMAKE_DL_LIBS})
  # The host program's parts (all but its main) are tested in-process.
  file(GLOB HOSTAPP_PARTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/hostapp/*.cpp ${CMAKE_SOURCE_DIR}/hostapp/*.h)
  list(FILTER HOSTAPP_PARTS EXCLUDE REGEX "/main\\.cpp$")
  target_sources(test_hostapp PRIVATE ${HOSTAPP_PARTS})
  target_include_directories(test_hostapp PRIVATE ${CMAKE_SOURCE_DIR}/hostapp)
  target_compile_definitions(test_hostapp PRIVATE
    TEST_PLUGIN_DIR="${TEST_PLUGIN_DIR}"
    TEST_BROKEN_PLUGIN_DIR="${TEST_BROKEN_PLUGIN_DIR}")

  if(TARGET valdrune-host)
    add_dependencies(test_hostapp valdrune-host)
    # The screen test runs the host program under a virtual X server; it is
    # skipped when the test program runs without these settings.
    valdrune_screen_test(hostapp_screen test_hostapp HostScreen.* SCREENSHOTS
      ENV "VALDRUNE_HOST=$<TARGET_FILE:valdrune-host>" "VALDRUNE_TEST_PLUGINS=${TEST_PLUGIN_DIR}")
  endif()
endif()

# The plug-in module as the host loads it (test_plugin takes the platform
# from its own program, like the host program), and the host program with
# the plug-in and its sample settings under a virtual X server.
if(TARGET test_plugin AND TARGET Valdrune)
  add_dependencies(test_plugin Valdrune)
  target_link_options(test_plugin PRIVATE
    "LINKER:--whole-archive" "$<TARGET_FILE:platform>" "LINKER:--no-whole-archive")
  set_target_properties(test_plugin PROPERTIES ENABLE_EXPORTS ON)
  target_link_libraries(test_plugin PRIVATE ${CMAKE_DL_LIBS})
  target_compile_definitions(test_plugin PRIVATE VALDRUNE_MODULE_FILE="$<TARGET_FILE:Valdrune>")
  if(TARGET valdrune-host)
    add_dependencies(test_plugin valdrune-host)
    valdrune_screen_test(plugin_end_to_end test_plugin PluginEndToEnd.* ENV ${HOST_RUN_ENV})
  endif()
endif()

# The host program as a person starts it (its sample settings with the
# sample script pack, the real plug-in) under a virtual X server: the pack's
# menus in the window's menu bar.
if(TARGET test_hostapp AND TARGET valdrune-host AND TARGET Valdrune)
  add_dependencies(test_hostapp Valdrune)
  valdrune_screen_test(hostapp_pack_screen test_hostapp HostPackScreen.* SCREENSHOTS ENV ${HOST_RUN_ENV})
endif()

# The plug-in's main window opened from its menu in the host program, under
# a virtual X server of 1280x1024.
if(TARGET test_hostapp AND TARGET valdrune-host AND TARGET Valdrune)
  valdrune_screen_test(hostapp_mainwindow_screen test_hostapp HostMainWindowScreen.* SCREENSHOTS
    ENV ${HOST_RUN_ENV})
endif()

# The main window under a virtual X server: a real drag of a page between
# the side panes, and a picture of the window.
if(TARGET test_mainwindow)
  valdrune_screen_test(mainwindow_screen test_mainwindow MainWindowScreen.* XVFB SCREENSHOTS)
endif()

# The extension plug-in: its library is linked for the interfaces' own
# tests, and the built module is loaded the way the host loads it (so the
# platform goes in whole and is exported, as for test_plugin). The host-run
# test runs the host program with both plug-ins under a virtual X server.
if(TARGET test_extension AND TARGET Brannoch)
  add_dependencies(test_extension Brannoch)
  target_link_options(test_extension PRIVATE
    "LINKER:--whole-archive" "$<TARGET_FILE:platform>" "LINKER:--no-whole-archive")
  set_target_properties(test_extension PROPERTIES ENABLE_EXPORTS ON)
  target_link_libraries(test_extension PRIVATE ${CMAKE_DL_LIBS})
  target_compile_definitions(test_extension PRIVATE BRANNOCH_MODULE_FILE="$<TARGET_FILE:Brannoch>")
  if(TARGET valdrune-host AND TARGET Valdrune)
    add_dependencies(test_extension valdrune-host Valdrune)
    valdrune_screen_test(extension_host_script test_extension ExtensionHostRun.* ENV ${HOST_RUN_ENV})
    # The Windows interface restyling a host window, with screenshots.
    valdrune_screen_test(extension_windows_screen test_extension ExtensionWindowsScreen.* SCREENSHOTS
      ENV ${HOST_RUN_ENV})
  endif()
endif()

# The wheel-events page under a virtual X server: a picture of the page
# with the built-in set.
if(TARGET test_wheelevents)
  valdrune_screen_test(wheelevents_screen test_wheelevents WheelEventsScreen.* XVFB SCREENSHOTS)
endif()

# The manager pages under a virtual X server: real drags of an action and of
# a shortcut onto a target that reads them, and a picture of each page.
if(TARGET test_managers)
  valdrune_screen_test(managers_screen test_managers ManagersScreen.* XVFB SCREENSHOTS)
endif()

# The shortcut editor in the host program under a virtual X server: variants
# set through the tree's cells and plus buttons run on the next key press.
if(TARGET test_editor AND TARGET valdrune-host AND TARGET Valdrune)
  add_dependencies(test_editor valdrune-host Valdrune)
  valdrune_screen_test(editor_host_screen test_editor EditorHostScreen.* SCREENSHOTS TIMEOUT 150
    ENV ${HOST_RUN_ENV})
endif()

# The visual-interface pop-up in the host program under a virtual X server:
# a held key opens it, a press button runs its variant and closes it.
if(TARGET test_hostapp AND TARGET valdrune-host AND TARGET Valdrune)
  valdrune_screen_test(hostapp_popup_screen test_hostapp HostPopupScreen.* SCREENSHOTS TIMEOUT 150
    ENV ${HOST_RUN_ENV})
endif()

# The shortcut editor's tools under a virtual X server: a real drag of a host
# action from the action assigner onto a tap row of the variant tree, and
# pictures of the script editor and the viewer.
if(TARGET test_editor_tools)
  valdrune_screen_test(editor_tools_screen test_editor_tools ToolsScreen.* XVFB SCREENSHOTS)
endif()

# The Profile page under a virtual X server: a picture of the page with the
# host program's sample profile.
if(TARGET test_profiles)
  valdrune_screen_test(profiles_screen test_profiles ProfilesScreen.* XVFB SCREENSHOTS)
endif()
