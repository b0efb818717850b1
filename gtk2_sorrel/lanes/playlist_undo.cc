/*
 * Turns the difference between a playlist's state before and after an edit into undo commands.
 * record () must run before the edit touches the playlist, as the later state is read only when
 * the command is made.
 */
#include "lanes/playlist_undo.h"

#include <algorithm>

#include "kiln/memento_command.h"
#include "kiln/xml++.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"

using SORREL::Playlist;

// Defined here because deleting the states needs the full XMLNode, which the header only declares.
PlaylistUndoRecorder::PlaylistUndoRecorder () = default;
PlaylistUndoRecorder::~PlaylistUndoRecorder () = default;

void
PlaylistUndoRecorder::record (boost::shared_ptr<Playlist> const& pl)
{
	if (!pl || recorded (pl)) {
		return;
	}
	// get_state () returns a reference to a node the recorder adopts.
	_before.push_back (Before { pl, std::unique_ptr<XMLNode> (&pl->get_state ()) });
}

bool
PlaylistUndoRecorder::recorded (boost::shared_ptr<Playlist> const& pl) const
{
	return std::any_of (_before.begin (), _before.end (), [&pl] (Before const& b) { return b.playlist == pl; });
}

// Moves the earlier state out of b when it makes a command, so both callers drop the entry
// afterwards.
std::unique_ptr<Command>
PlaylistUndoRecorder::command_for (Before& b)
{
	std::unique_ptr<XMLNode> after (&b.playlist->get_state ());
	// Compares the nodes' contents, not their addresses.
	if (*b.state == *after) {
		return nullptr;
	}
	/* the command owns both states from here on */
	return std::unique_ptr<Command> (
		new MementoCommand<Playlist> (*b.playlist, b.state.release (), after.release ()));
}

std::vector<std::unique_ptr<Command>>
PlaylistUndoRecorder::take_commands ()
{
	std::vector<std::unique_ptr<Command>> made;
	for (Before& b : _before) {
		if (std::unique_ptr<Command> c = command_for (b)) {
			made.push_back (std::move (c));
		}
	}
	_before.clear ();
	return made;
}

std::unique_ptr<Command>
PlaylistUndoRecorder::take_command (boost::shared_ptr<Playlist> const& pl)
{
	auto const i =
		std::find_if (_before.begin (), _before.end (), [&pl] (Before const& b) { return b.playlist == pl; });
	if (i == _before.end ()) {
		return nullptr;
	}
	// Made before the erase, which destroys the entry i points to.
	std::unique_ptr<Command> c = command_for (*i);
	_before.erase (i);
	return c;
}

size_t
PlaylistUndoRecorder::add_commands (SORREL::Session& s)
{
	std::vector<std::unique_ptr<Command>> made = take_commands ();
	for (std::unique_ptr<Command>& c : made) {
		s.undo ().add_command (c.release ());
	}
	// release () empties the pointers but not the vector, so its size is still the number of
	// commands added.
	return made.size ();
}

bool
PlaylistUndoRecorder::add_command (SORREL::Session& s, boost::shared_ptr<Playlist> const& pl)
{
	std::unique_ptr<Command> c = take_command (pl);
	if (!c) {
		return false;
	}
	s.undo ().add_command (c.release ());
	return true;
}
