// The program-wide state of a backup run.
#include "vrlite/backup/backup_state.h"

short out_of_space = 0;
short laterDiskNotice = 0;
short noticeDisk = 0;
std::uint32_t totalBytes = 0;
HGLOBAL copyBufferBlock = nullptr;
char* copyBuffer = nullptr;
