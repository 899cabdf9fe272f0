# Makes the man pages as Debian installs them, compressed; the list of tables in tervik-cli(1)
# comes from the table descriptions themselves, through "tervik-cli tables --roff".
# Run with -DCLI=<tervik-cli> -DSOURCE=<man folder> -DOUTPUT=<folder>.
execute_process(COMMAND ${CLI} tables --roff OUTPUT_VARIABLE TABLES RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "tervik-cli tables failed: ${status}")
endif()
string(STRIP "${TABLES}" TABLES)
file(MAKE_DIRECTORY ${OUTPUT})
configure_file(${SOURCE}/tervik-cli.1.in ${OUTPUT}/tervik-cli.1 @ONLY)
configure_file(${SOURCE}/tervik.1 ${OUTPUT}/tervik.1 COPYONLY)
foreach(page tervik.1 tervik-cli.1)
    # -n: no name or time in the archive, so that every build makes the same bytes.
    execute_process(COMMAND gzip -9nf ${OUTPUT}/${page} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip ${page} failed: ${status}")
    endif()
endforeach()
