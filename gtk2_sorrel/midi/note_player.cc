/*
 * Builds three-byte MIDI messages from the stored notes and writes them to the track as immediate
 * events. clear calls off before it empties the list, because the list is what tells off which
 * notes to end.
 */
#include "midi/note_player.h"

#include <glibmm/main.h>
#include <sigc++/bind.h>

#include "sorrel/midi_track.h"

NotePlayer::NotePlayer (boost::shared_ptr<SORREL::MidiTrack> t)
	: _track (t)
{
}

NotePlayer::~NotePlayer ()
{
	clear ();
}

void
NotePlayer::add (NotePtr const& n)
{
	_notes.push_back (n);
}

void
NotePlayer::note_on_bytes (NotePtr const& n, uint8_t bytes[3])
{
	// The channel fills the low four bits, so it has to be 0 to 15: channel 2 gives 0x92.
	bytes[0] = (uint8_t) (0x90 | n->channel ());
	bytes[1] = n->note ();
	bytes[2] = n->velocity ();
}

void
NotePlayer::note_off_bytes (NotePtr const& n, uint8_t bytes[3])
{
	bytes[0] = (uint8_t) (0x80 | n->channel ());
	bytes[1] = n->note ();
	bytes[2] = n->off_velocity ();
}

void
NotePlayer::on ()
{
	for (NotePtr const& n : _notes) {
		uint8_t b[3];
		note_on_bytes (n, b);
		_track->write_immediate_event (3, b);
	}
}

void
NotePlayer::off ()
{
	for (NotePtr const& n : _notes) {
		uint8_t b[3];
		note_off_bytes (n, b);
		_track->write_immediate_event (3, b);
	}
}

void
NotePlayer::play ()
{
	on ();
	Glib::signal_timeout ().connect (sigc::bind (sigc::ptr_fun (&NotePlayer::_off), this), 100);
}

void
NotePlayer::clear ()
{
	off ();
	_notes.clear ();
}

bool
NotePlayer::_off (NotePlayer* p)
{
	p->off ();
	delete p;
	// False removes the timeout; another run would use the deleted player.
	return false;
}
