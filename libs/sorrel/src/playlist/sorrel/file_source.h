/* FileSource: where a session source's file is found. A source names its
 * file relative to the session; the file is looked for in every media
 * folder of its type the session has (its own first, then those left by
 * earlier names of the session). Found in more than one, the loading
 * thread asks AmbiguousFileName (the file name, the full paths found;
 * answer: the index of the one to use) and waits for the answer.
 *
 * Non-audio threads only: lists folders, may block in a handler. */
#pragma once

#include <string>
#include <vector>

#include <kiln/signals.h>

#include "sorrel/chan_count.h"

namespace SORREL {

class SessionContext;

class FileSource
{
public:
	static Kiln::Signal2<int, std::string, std::vector<std::string>> AmbiguousFileName;

	/* The session's folders for files of the type, its own first. */
	static std::vector<std::string> search_folders (SessionContext const&, DataType);

	/* The full path of a source's file: an absolute name as it is; else
	 * the one folder that has it, the one chosen when several have it
	 * (the first when nobody answers or the answer is out of range), and
	 * the session's own folder when none has it. */
	static std::string find (SessionContext const&, DataType, std::string const& file);
};

} // namespace SORREL
