# Makes the distribution diskettes: two 1.44M images, DISK1.IMG with the setup
# script, the program and the read-me, DISK2.IMG with the help files, written
# through a machine with vrdos (our own FAT driver).
#
#   cmake -DVRDOS=... -DOUT=build/dist -DWORK=build/dist.work -DINF=... -DREADME=...
#         -DHELP=vrlite.hlp;upgrade.hlp -P make_dist.cmake
file(REMOVE_RECURSE ${OUT} ${WORK})
file(MAKE_DIRECTORY ${OUT} ${WORK}/staging/DISK1 ${WORK}/staging/DISK2)

# A program file of this machine: the machine starts the program it names.
function(program_file path name)
  file(WRITE ${path} "MZ\r\nThis program runs on the Vorlane machine.\r\nprogram=${name}\r\n")
endfunction()

configure_file(${INF} ${WORK}/staging/DISK1/VRLITE.INF COPYONLY)
configure_file(${README} ${WORK}/staging/DISK1/README.TXT COPYONLY)
program_file(${WORK}/staging/DISK1/VRLITE.EXE vrlite)
program_file(${WORK}/staging/DISK1/INSTALL.EXE install)
foreach(h ${HELP})
  get_filename_component(n ${h} NAME)
  string(TOUPPER ${n} n)
  configure_file(${h} ${WORK}/staging/DISK2/${n} COPYONLY)
endforeach()

file(WRITE ${WORK}/dist.ini
  "[machine]\nstart = S:\\\nwindows = S:\\\n"
  "[drives]\nA = diskette 1.44M\nB = diskette 1.44M\nS = folder staging\n"
  "[diskettes]\nfolder = ${OUT}\n")
execute_process(
  COMMAND ${VRDOS} --machine ${WORK}/dist.ini
    "FORMAT A: /F:1440 && FORMAT B: /F:1440 && COPY S:\\DISK1\\*.* A:\\ && COPY S:\\DISK2\\*.* B:\\"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${OUT}/DISK1.IMG OR NOT EXISTS ${OUT}/DISK2.IMG)
  message(FATAL_ERROR "the distribution diskettes could not be written")
endif()
file(REMOVE_RECURSE ${WORK})
