# One test program per subsystem, built from <folder>/tests/*.cpp. A test that needs a fresh
# process gets a program of its own: each <folder>/tests/solo/*.cpp becomes one.
include(GoogleTest)

set(TOV_TEST_FOLDERS
    engine/core engine/platform engine/io engine/video engine/video/backends engine/scene engine/gui
    engine/audio game/shell game/level game/objects game/units game/play game/story)

# Headless everywhere: no X server, no sound device; the tests never reach a real window or speaker.
set(TOV_TEST_ENVIRONMENT
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null ALSOFT_LOGLEVEL=0)

# Variables one program adds to those: TOV_TEST_ENVIRONMENT_<program>. Mesa keeps allocations
# until the process ends, so leak checks are off where it is loaded.
set(TOV_TEST_ENVIRONMENT_backends_GLDriver ASAN_OPTIONS=detect_leaks=0)
set(TOV_TEST_ENVIRONMENT_backends_SpriteMaterialsAcrossDrivers ASAN_OPTIONS=detect_leaks=0)
set(TOV_TEST_ENVIRONMENT_backends_DrawingAcrossDrivers ASAN_OPTIONS=detect_leaks=0)
# SDL's X11 video keeps libdbus allocations until the process ends.
set(TOV_TEST_ENVIRONMENT_platform_X11DeviceWindow ASAN_OPTIONS=detect_leaks=0)
set(TOV_TEST_ENVIRONMENT_platform_X11FullscreenWindow ASAN_OPTIONS=detect_leaks=0)
set(TOV_TEST_ENVIRONMENT_datagen_PlayThroughTest ASAN_OPTIONS=detect_leaks=0)
set(TOV_TEST_ENVIRONMENT_datagen_PersonPointerTest ASAN_OPTIONS=detect_leaks=0)

# A program whose tests take longer than the 300 s each test is given: TOV_TEST_TIMEOUT_<program>.
# The play-through plays the game three times, each a process of its own.
set(TOV_TEST_TIMEOUT_datagen_PlayThroughTest 1800)
# Each pointer test plays from the logos into a level and presses there 36 times, a frame at a time.
set(TOV_TEST_TIMEOUT_datagen_PersonPointerTest 1200)
# Each of these plays the game up to the player screens on the stepped clock.
set(TOV_TEST_TIMEOUT_datagen_NameTypingTest 900)
set(TOV_TEST_TIMEOUT_datagen_SaveFailureTest 900)

function(tov_add_test_program name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE tov_game tov_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    set(environment ${TOV_TEST_ENVIRONMENT} ${TOV_TEST_ENVIRONMENT_${name}})
    # The discovered tests run through "cmake -E env": a list given as their ENVIRONMENT property
    # would keep only its first variable.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${environment}")
    set(timeout 300)
    if(DEFINED TOV_TEST_TIMEOUT_${name})
        set(timeout ${TOV_TEST_TIMEOUT_${name}})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${timeout})
endfunction()

function(tov_add_subsystem_tests)
    foreach(folder IN LISTS TOV_TEST_FOLDERS)
        get_filename_component(leaf ${folder} NAME)
        file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/tests/*.cpp)
        if(sources)
            tov_add_test_program(${leaf}_tests ${sources})
        endif()
        file(GLOB solos CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/tests/solo/*.cpp)
        foreach(solo IN LISTS solos)
            get_filename_component(stem ${solo} NAME_WE)
            tov_add_test_program(${leaf}_${stem} ${solo})
        endforeach()
    endforeach()
    # The shell's tests also start the game's program itself, as a second copy.
    if(TARGET shell_tests)
        add_dependencies(shell_tests tov_game_program)
        target_compile_definitions(shell_tests PRIVATE TOV_GAME_PROGRAM_PATH="$<TARGET_FILE:tov_game_program>")
    endif()
endfunction()
