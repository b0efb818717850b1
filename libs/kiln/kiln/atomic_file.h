/* Kiln::AtomicFile: replaces a file whole, so that a reader, and the disk
   after a crash or a power cut, find the old contents or the new ones,
   never a part of them or an empty file.

   The new contents go into a temporary file in the same folder, named
   "<file name>.XXXXXX.tmp" (six letters and digits, made unique by
   mkstemps), or "<file name>.tmp" for a file only one writer ever writes
   (a stale one of that name is removed, never written through), or a name
   of the writer's own choosing, made with
   the mode of the file it replaces (a new file: 0666 less the umask). commit() syncs it, renames it over the file and
   syncs the folder, so that the rename itself survives a power cut. A link is followed: what it points at is replaced,
   the link stays. Nothing is replaced when anything fails; the temporary is removed then, and when the object goes
   uncommitted. A temporary that outlived its writer (the program was killed) is removed by remove_stale_temporaries,
   under the first pattern; one of the fixed name goes with the next write.

   Any thread but the audio thread: it writes and syncs files. One object
   per writer and thread. */

#ifndef KILN_ATOMIC_FILE_H
#define KILN_ATOMIC_FILE_H

#include <cstddef>
#include <string>

namespace Kiln {

class AtomicFile
{
public:
	enum Temporary {
		unique_temporary,
		fixed_temporary, /* "<file name>.tmp": one writer only */
		named_temporary, /* of the writer's own name (the constructor below) */
	};

	/* nothing is made until open () */
	explicit AtomicFile (std::string const& path, Temporary = unique_temporary);
	/* A temporary named from name_template, a file name ending in "XXXXXX"
	   (mkstemp's), in the folder of the file it replaces: for a writer
	   that tells its own temporaries from others' by their names, and
	   removes the stale ones itself (remove_stale_temporaries knows only
	   the first pattern). */
	AtomicFile (std::string const& path, std::string const& name_template);
	~AtomicFile ();
	AtomicFile (AtomicFile const&) = delete;
	AtomicFile& operator= (AtomicFile const&) = delete;

	/* Makes the temporary beside the file. False with the reason (naming
	   the file) in why when the folder takes no new file, or when what is
	   at the path is not a regular file (a folder, a device, a FIFO). */
	bool open (std::string& why);
	/* the temporary's descriptor and path, for writers of their own
	   (libsndfile, a FILE*); -1 and empty before open () */
	int fd () const { return _fd; }
	std::string const& temporary_path () const { return _tmp; }
	/* the file the temporary replaces (a link's target) */
	std::string const& target_path () const { return _target; }

	/* writes all of it (after what was written before); false with the
	   reason in why */
	bool write (void const* data, size_t size, std::string& why);
	bool write (std::string const& text, std::string& why);

	/* Syncs and closes the temporary, renames it over the file and syncs
	   the folder. False with the reason in why, the file as it was (but
	   when only the folder could not be synced: then the new file is in
	   place and why says that it may not survive a power cut). */
	bool commit (std::string& why);
	/* The temporary goes; the file stays as it was. */
	void abort ();

	/* whether name (a file name, no folder) is a temporary of a file
	   named target_name */
	static bool is_temporary_of (std::string const& name, std::string const& target_name);
	/* Removes the regular files beside path that are its temporaries: what
	   writers that never finished left behind. Only while no other writer
	   of that file may be at work. */
	static void remove_stale_temporaries (std::string const& path);

private:
	std::string _path;
	std::string _target;
	std::string _tmp;
	Temporary _kind;
	std::string _name_template;
	int _fd = -1;
	bool _committed = false;
};

/* Syncs the folder that holds path, so that a rename into it survives a
   power cut: for writers whose temporaries need names of their own. False
   with the reason in why. */
bool sync_folder_of (std::string const& path, std::string& why);

/* The whole of contents as the file at path, through an AtomicFile. False
   with the reason in why; the file is as it was then. */
bool write_file_atomically (std::string const& path, std::string const& contents, std::string& why,
			    AtomicFile::Temporary = AtomicFile::unique_temporary);

} // namespace Kiln

#endif
