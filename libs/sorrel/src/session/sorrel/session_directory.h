/* SessionDirectory: the folders of a session folder by their place in it,
 * worked out from the folder's path alone (nothing is read or made), so
 * that a tool can check them before it loads the session. The session's
 * data lives under interchange/<the folder's name>.
 *
 * A plain value; any thread. */
#pragma once

#include <string>

namespace SORREL {

class SessionDirectory
{
public:
	explicit SessionDirectory (std::string const& session_path);

	std::string const& root_path () const { return _root; }
	/* interchange/<folder name>: where the session's own files live */
	std::string sources_root () const;
	/* interchange/<folder name>/audiofiles */
	std::string sound_path () const;
	/* interchange/<folder name>/midifiles */
	std::string midi_path () const;
	/* dead: where a clean-up moves the files no snapshot uses, until the
	 * wastebasket is flushed */
	std::string dead_path () const;
	/* peaks: the sources' waveform peak files */
	std::string peak_path () const;
	/* video: transcoded videos and the videos' extracted sound */
	std::string video_path () const;

private:
	std::string _root;
};

} // namespace SORREL
