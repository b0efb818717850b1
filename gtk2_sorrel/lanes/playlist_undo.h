/* PlaylistUndoRecorder: the undo commands of one edit on playlists. It
 * keeps each playlist's state from before the edit first touched it and,
 * once the edit is done, makes one memento command for every playlist the
 * edit changed; a playlist left as it was gets none. The recorder owns the
 * states it holds until it hands them to a command.
 *
 * GUI thread only; recording and making the commands allocate. */
#pragma once

#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

class Command;
class XMLNode;

namespace SORREL {
class Playlist;
class Session;
} // namespace SORREL

class PlaylistUndoRecorder
{
public:
	PlaylistUndoRecorder ();
	~PlaylistUndoRecorder ();
	PlaylistUndoRecorder (PlaylistUndoRecorder const&) = delete;
	PlaylistUndoRecorder& operator= (PlaylistUndoRecorder const&) = delete;

	/* the playlist's state now, unless this edit has it already */
	void record (boost::shared_ptr<SORREL::Playlist> const&);
	bool recorded (boost::shared_ptr<SORREL::Playlist> const&) const;
	bool empty () const { return _before.empty (); }

	/* the commands of the changed playlists, in the order they were first
	 * recorded; every state is forgotten */
	std::vector<std::unique_ptr<Command>> take_commands ();
	/* the command of that playlist alone if it changed; its state is forgotten */
	std::unique_ptr<Command> take_command (boost::shared_ptr<SORREL::Playlist> const&);

	/* take_commands () into the session's open undo step; how many */
	size_t add_commands (SORREL::Session&);
	/* take_command () into the session's open undo step; whether there was one */
	bool add_command (SORREL::Session&, boost::shared_ptr<SORREL::Playlist> const&);

	void forget () { _before.clear (); }

private:
	struct Before {
		boost::shared_ptr<SORREL::Playlist> playlist;
		std::unique_ptr<XMLNode> state;
	};
	std::vector<Before> _before;

	static std::unique_ptr<Command> command_for (Before&);
};
