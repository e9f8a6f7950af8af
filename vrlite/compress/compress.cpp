// compress_file: one source file of a backup into one compressed file.
#include "platform/dcl/dcl.h"
#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/compress/compressed_file.h"
#include "vrlite/compress/compression_job.h"
#include "vrlite/compress/job_internal.h"
#include "vrlite/compress/read_ahead.h"
#include "vrlite/config/config_records.h"
#include "vrlite/fs/backup_disk.h"
#include "vrlite/fs/dos_services.h"

int compress_file(const char* source_path, const char* dest_path, unsigned attributes, short purge_before_use,
                  const OpenSource* open) {
  CompressionJob& job = compressionJob;
  if (job.in_buffer == nullptr || job.out_buffer == nullptr || job.work_area == nullptr) {
    if (open != nullptr) dos::_close(open->handle);
    return -1;
  }
  job.mode = COMPRESSING;
  job::copy_path(job.source_path, source_path);
  job::copy_path(job.dest_path, dest_path);
  job.start_disk = currentDisk;
  job.attributes = static_cast<unsigned char>(attributes);
  job.purge_before_use = purge_before_use;
  job.was_split = 0;
  job.aborted = 0;
  job.split_input = 0;
  job.in_remaining = 0;
  job.input_at_end = 0;
  job.bytes_copied = 0;

  if (job::open_files(source_path, dest_path, attributes, "Unable to open output file. (1)",
                      open != nullptr ? open->handle : -1) != 1)
    return -1;
  // The source's stamp, from the file open: no second look-up by path.
  job.times.modification = job.times.access = open != nullptr ? open->stamp : job::open_file_stamp(job.input);
  if (dos::_write(job.output, COMPRESSED_SIGNATURE, SIGNATURE_SIZE) != static_cast<int>(SIGNATURE_SIZE)) {
    // Nothing of this file may stay behind, not even the start of a signature.
    job::close_files();
    job::delete_file(dest_path);
    job::tell(GetFocus(), "Unable to open output file. (2)", nullptr, MB_OK);
    return -1;
  }

  job.out_position = 0;
  unsigned type = COMPRESSION_TYPE;
  unsigned dictionary = DICTIONARY_SIZE;
  if (open == nullptr || open->compressed == nullptr || !read_ahead::replay(*open->compressed))
    dcl::implode(read_callback, write_callback, job.work_area, nullptr, &type, &dictionary);
  if (!job.aborted) flush_output();
  // A cut file's last entry goes to the diskette that holds its last bytes.
  if (job.was_split && !job.aborted) append_split_entry(job.dest_path, job.start_disk, 0);
  // The output takes the source's stamp as it is closed (the stamp is kept on
  // closing), so that it need not be looked up again by path.
  if (!job.aborted && job.output != -1)
    dos::_dos_setftime(job.output, job.times.modification >> 16, job.times.modification & 0xFFFF);
  job::close_files();
  if (job.aborted) {
    job::delete_file(job.dest_path);
    return -1;
  }
  // A file made anew has the archive bit and nothing else already; the last
  // fragment of a cut file lies on another diskette, where it may have been.
  const bool made_anew = open != nullptr && open->output_is_new;
  if (job.was_split || !made_anew || job.attributes != dos::_A_ARCH) set_attributes(job.dest_path, job.attributes);
  return 1;
}
