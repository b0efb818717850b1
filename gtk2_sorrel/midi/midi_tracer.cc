/*
 * Listens to the MIDI port picked in a chooser, turns its messages into text lines and shows them
 * in a text view. port_changed detaches from the old port before attaching to the new one, either
 * by listening to an asynchronous port's own parser or by lending trace_parser to the port. tracer
 * then runs in the delivering thread: it takes a buffer from the pool, formats into it, queues the
 * pointer and asks the GUI for an update. update empties the queue and gives the buffers back.
 * disconnect must come before the queue, the pool or the parser goes away.
 */
#include "midi/midi_tracer.h"

#include <cstdio>
#include <iostream>

#include "guikit/gtk_ui.h"
#include "sorrel/async_midi_port.h"
#include "sorrel/audioengine.h"
#include "sorrel/midi_port.h"

#include "config/i18n.h"

namespace {

// Both the limit given to snprintf and the size of a pool buffer, so the two agree.
const size_t line_size = 256;

/* a byte of the message, 0 past its end: nothing beyond it is read */
int
byte_at (uint8_t const* msg, size_t len, size_t i)
{
	return i < len ? msg[i] : 0;
}

/* the end of what snprintf wrote from at on, however much it wanted */
size_t
put (size_t at, int wanted)
{
	// snprintf reports failure with a negative number; the write position then stays where it was.
	if (wanted < 0) {
		return at;
	}
	// snprintf returns the length it wanted, not what it wrote. From 250 with 20 wanted the sum is
	// 270, so the result is 255, the place of the terminating null, and the room left never falls
	// below 1.
	return at + (size_t) wanted >= line_size ? line_size - 1 : at + (size_t) wanted;
}

} // namespace

MidiTracer::MidiTracer ()
	: SorrelWindow (_ ("MIDI Tracer"))
	, history_adjustment (200, 1, 2000, 1, 10, 0)
	, history_spinner (history_adjustment, 0, 0)
	, history_label (_ ("Line history: "))
	, history_box (false, 6)
	, last_timestamp (0)
	, scroll_to_end (true)
	, follow_end (false)
	, hex_numbers (true)
	, delta_timestamps (false)
	, update_pending (0)
	, line_fifo (1024)
	, line_pool ("miditracer", line_size, 1024)
	, autoscroll_check (_ ("Auto-Scroll"))
	, decimal_check (_ ("Decimal"))
	, enabled_check (_ ("Enabled"))
	, delta_check (_ ("Delta times"))
	, update_record (invalidator (*this))
{
	if (SORREL::AudioEngine* e = SORREL::AudioEngine::instance ()) {
		e->PortRegisteredOrUnregistered.connect (
			port_list_link, invalidator (*this), [this] () { ports_changed (); }, Guikit::UI::instance ());
	}

	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox (false, 4));
	vbox->set_border_width (12);
	add (*vbox);

	Gtk::HBox* pbox = Gtk::manage (new Gtk::HBox (false, 6));
	pbox->pack_start (*Gtk::manage (new Gtk::Label (_ ("Port:"))), false, false);
	pbox->pack_start (port_chooser, true, true);
	port_chooser.signal_changed ().connect (sigc::mem_fun (*this, &MidiTracer::port_changed));
	pbox->show_all ();
	vbox->pack_start (*pbox, false, false);

	trace_scroller.add (trace_view);
	trace_view.set_name ("MidiTracerTextView");
	// An adjustment signals "changed" when its bounds move, which happens as new lines are laid
	// out. With an upper bound of 1000 and a page of 400, the value becomes 600 and the last line
	// is in view. follow_end keeps this idle until update has appended something.
	trace_scroller.get_vadjustment ()->signal_changed ().connect ([this] () {
		Gtk::Adjustment* adj = trace_scroller.get_vadjustment ();
		if (follow_end && scroll_to_end) {
			adj->set_value (adj->get_upper () - adj->get_page_size ());
		}
	});
	trace_scroller.set_size_request (400, 400);
	vbox->pack_start (trace_scroller, true, true);

	history_box.pack_start (history_label, false, false);
	history_box.pack_start (history_spinner, false, false);
	Gtk::HBox* bbox = Gtk::manage (new Gtk::HBox);
	bbox->add (history_box);
	bbox->add (delta_check);
	bbox->add (decimal_check);
	bbox->add (enabled_check);
	bbox->add (autoscroll_check);
	vbox->pack_start (*bbox, false, false);

	/* before the handlers, so none of them runs */
	enabled_check.set_active (true);
	decimal_check.set_active (false);
	autoscroll_check.set_active (true);
	decimal_check.signal_toggled ().connect (sigc::mem_fun (*this, &MidiTracer::base_toggle));
	enabled_check.signal_toggled ().connect (sigc::mem_fun (*this, &MidiTracer::collect_toggle));
	autoscroll_check.signal_toggled ().connect (sigc::mem_fun (*this, &MidiTracer::autoscroll_toggle));
	delta_check.signal_toggled ().connect (sigc::mem_fun (*this, &MidiTracer::delta_toggle));

	ports_changed ();
	port_changed ();
}

MidiTracer::~MidiTracer ()
{
	/* the port holds a pointer to our parser until it is taken back */
	disconnect ();
	port_list_link.disconnect ();
	// No more lines are being queued at this point, so the loop can empty the queue and return its
	// buffers while the pool still exists.
	char* line;
	while (line_fifo.read (&line, 1) == 1) {
		line_pool.release (line);
	}
}

void
MidiTracer::ports_changed ()
{
	// Read before remove_all, which takes the selection away along with the entries. The chooser's
	// handler is port_changed, so refilling the list can also detach and attach again.
	const std::string was = port_chooser.get_active_text ();
	port_chooser.remove_all ();
	std::list<boost::shared_ptr<SORREL::Port>> ports;
	if (SORREL::AudioEngine* e = SORREL::AudioEngine::instance ()) {
		e->get_ports (SORREL::DataType::MIDI, ports);
	}
	if (ports.empty ()) {
		port_chooser.set_active_text ("");
		return;
	}
	for (auto const& p : ports) {
		port_chooser.append (p->name ());
	}
	port_chooser.set_active_text (was.empty () ? ports.front ()->name () : was);
}

void
MidiTracer::port_changed ()
{
	// Done before the lookup, so if the new port is not found the old one is no longer traced
	// either.
	disconnect ();
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	boost::shared_ptr<SORREL::Port> p =
		e ? e->get_port_by_name (port_chooser.get_active_text ()) : boost::shared_ptr<SORREL::Port> ();
	if (!p) {
		std::cerr << "port not found\n";
		return;
	}
	if (boost::shared_ptr<SORREL::AsyncMidiPort> ap = boost::dynamic_pointer_cast<SORREL::AsyncMidiPort> (p)) {
		/* it parses what it sends itself: we listen, lending nothing */
		boost::shared_ptr<AsyncGate> gate (new AsyncGate);
		// Each attachment gets a gate of its own; a gate that disconnect has closed is not opened
		// again.
		async_gate = gate;
		ap->self_parser ().any.connect_same_thread (
			parser_link, [this, gate] (MIDI::Parser& parser, uint8_t* msg, size_t len, int64_t t) {
				// Held for the whole of tracer, which is what lets disconnect wait for a running
				// call. A call that gets the lock later finds the gate closed and does not touch
				// the window. disconnect must therefore not be called from within tracer, as this
				// mutex cannot be locked twice by one thread.
				std::lock_guard<std::mutex> lm (gate->lock);
				if (gate->open) {
					tracer (parser, msg, len, t);
				}
			});
	} else if (boost::shared_ptr<SORREL::MidiPort> mp = boost::dynamic_pointer_cast<SORREL::MidiPort> (p)) {
		/* connected before the port may use the parser */
		trace_parser.any.connect_same_thread (parser_link,
						      [this] (MIDI::Parser& parser, uint8_t* msg, size_t len,
							      int64_t t) { tracer (parser, msg, len, t); });
		mp->set_trace (&trace_parser);
		traced_port = mp;
	}
}

void
MidiTracer::disconnect ()
{
	// The constructor gets here through port_changed with nothing attached yet; the gate and
	// traced_port are then empty and their steps are skipped.
	parser_link.disconnect ();
	if (async_gate) {
		/* a call already under way ends before we go on */
		std::lock_guard<std::mutex> lm (async_gate->lock);
		async_gate->open = false;
	}
	// Outside the block above, so the mutex is unlocked before what may be the last reference to
	// it is dropped.
	async_gate.reset ();
	if (boost::shared_ptr<SORREL::MidiPort> p = traced_port.lock ()) {
		/* returns once the engine no longer uses the parser */
		p->set_trace (nullptr);
	}
	traced_port.reset ();
}

void
MidiTracer::tracer (MIDI::Parser&, uint8_t* msg, size_t len, int64_t timestamp)
{
	fprintf (stderr, "tracer msg %zu bytes, first = %x\n", len, len ? msg[0] : 0);

	/* only the GUI gives buffers back to the pool, so a line that could
	 * not be queued is never made: this thread alone writes the queue, so
	 * the room seen here is still there when the line is written */
	if (line_fifo.write_space () == 0) {
		return;
	}
	char* const buf = static_cast<char*> (line_pool.alloc ());
	if (!buf) {
		return; /* all lines are waiting to be shown: this one is not kept */
	}

	size_t s;
	// last_timestamp is 0 until a first line is made, so that line shows its absolute time even in
	// delta mode. Messages dropped above do not update it: a delta counts from the last message
	// that got a line.
	if (delta_timestamps.load (std::memory_order_relaxed) && last_timestamp != 0) {
		s = put (0, snprintf (buf, line_size, "+%12ld", (long) (timestamp - last_timestamp)));
	} else {
		s = put (0, snprintf (buf, line_size, "%12ld", (long) timestamp));
	}
	last_timestamp = timestamp;

	// Read once, so a toggle during formatting cannot mix the two bases in one line.
	const bool hex = hex_numbers.load (std::memory_order_relaxed);
	const int S = byte_at (msg, len, 0);
	// Channels are shown from 1 to 16: status 0x93 has low nibble 3 and prints as channel 4.
	const int c = (S & 0x0f) + 1;
	const int d1 = byte_at (msg, len, 1);
	const int d2 = byte_at (msg, len, 2);
	char* const at = buf + s;
	const size_t room = line_size - s;
	bool bytes = false;

	// A message of length 0 also ends here, since byte_at gives 0 for its status.
	if (S < 0x80) {
		s = put (s, snprintf (at, room, "%16s\n", "Unknown"));
	} else {
		switch (S & 0xf0) {
		case 0x80:
			s = put (s, snprintf (at, room, hex ? "%16s chn %2d %02x %02x\n" : "%16s chn %2d %-3d %-3d\n",
					      "NoteOff", c, d1, d2));
			break;
		case 0x90:
			s = put (s, snprintf (at, room, hex ? "%16s chn %2d %02x %02x\n" : "%16s chn %2d %-3d %-3d\n",
					      "NoteOn", c, d1, d2));
			break;
		case 0xa0:
			s = put (s, snprintf (at, room, hex ? "%16s chn %2d %02x\n" : "%16s chn %2d %-3d\n",
					      "PolyPressure", c, d1));
			break;
		case 0xb0:
			s = put (s, snprintf (at, room, hex ? "%16s chn %2d %02x %02x\n" : "%16s chn %2d %2d %-3d\n",
					      "Controller", c, d1, d2));
			break;
		case 0xc0:
			s = put (s, snprintf (at, room, hex ? "%16s chn %2d %02x\n" : "%16s chn %2d %-3d\n",
					      "Program Change", c, d1));
			break;
		case 0xd0:
			s = put (s, snprintf (at, room, "%16s chn %2d %02x/%-3d\n", "Channel Pressure", c, d1, d1));
			break;
		case 0xe0:
			s = put (s, snprintf (at, room, hex ? "%16s chn %2d %02x %02x\n" : "%16s chn %2d %-3d %-3d\n",
					      "Pitch Bend", c, d1, d2));
			break;
		default:
			// From here on the status is 0xf0 or above: system messages, told apart by length
			// first and then by content.
			if (len <= 1) {
				const char* name = nullptr;
				switch (S) {
				case 0xf8:
					name = "Clock";
					break;
				case 0xfa:
					name = "Start";
					break;
				case 0xfb:
					name = "Continue";
					break;
				case 0xfc:
					name = "Stop";
					break;
				case 0xfe:
					name = "Active Sense";
					break;
				case 0xff:
					name = "Reset";
					break;
				}
				if (name) {
					s = put (s, snprintf (at, room, "%16s\n", name));
				} else {
					s = put (s, snprintf (at, room, "%16s %02x\n", "Sysex", d1));
				}
			} else if (len <= 5) {
				if (S == 0xf2 && len == 3) {
					// The position is 14 bits, low seven first: data bytes 0x10 and 0x02 give 2 *
					// 128 + 16 = 272.
					s = put (s, snprintf (at, room, "%16s %d\n", "Position", d2 * 128 + d1));
				} else {
					bytes = true;
				}
			} else if (S == 0xf0 && d1 == 0x7f && byte_at (msg, len, 3) == 0x06) {
				const int cmd = byte_at (msg, len, 4);
				const char* name = nullptr;
				if (cmd == 0x44 && byte_at (msg, len, 5) == 0x06 && byte_at (msg, len, 6) == 0x01) {
					// Fields past the end of a short message print as 0, because byte_at does the
					// reading.
					s = put (s, snprintf (at, room, " MMC locate to %02d:%02d:%02d:%02d.%02d\n",
							      byte_at (msg, len, 7), byte_at (msg, len, 8),
							      byte_at (msg, len, 9), byte_at (msg, len, 10),
							      byte_at (msg, len, 11)));
					// Leaves the outer switch on the status byte, so the command names below are
					// not consulted.
					break;
				}
				switch (cmd) {
				case 0x01:
					name = "STOP";
					break;
				case 0x03:
					name = "DEFERRED PLAY";
					break;
				case 0x06:
					name = "RECORD STROBE";
					break;
				case 0x07:
					name = "RECORD EXIT";
					break;
				case 0x08:
					name = "RECORD PAUSE";
					break;
				}
				if (name) {
					s = put (s, snprintf (at, room, " MMC command %s\n", name));
				} else {
					s = put (s, snprintf (at, room, " MMC command %02x\n", cmd));
				}
			} else if (len == 10 && S == 0xf0 && d1 == 0x7f && msg[9] == 0xf7) {
				// The length is known to be 10, so direct indexing stays inside the message. The
				// mask keeps the five hour bits and drops the frame-rate bits above them.
				s = put (s, snprintf (at, room, " MTC full sample to %02d:%02d:%02d:%02d\n",
						      msg[5] & 0x1f, msg[6], msg[7], msg[8]));
			} else {
				bytes = true;
			}
			break;
		}
	}

	if (bytes) {
		s = put (s, snprintf (at, room, "%16s (%d) = [", "Sysex", (int) len));
		// A further entry needs four bytes: a space, two digits and the terminator. A dump cut
		// short here still shows the message's full length in the parentheses.
		for (size_t i = 0; i < len && line_size - s >= 4; ++i) {
			s = put (s, snprintf (buf + s, line_size - s, i == 0 ? "%02x" : " %02x", msg[i]));
		}
		put (s, snprintf (buf + s, line_size - s, "]\n"));
	}

	char* line = buf;
	// Only the pointer is queued. From here the buffer belongs to the GUI, which releases it in
	// update.
	line_fifo.write (&line, 1);
	// With an update already pending no other is requested, since that one will also pick up this
	// line.
	if (update_pending.load () == 0) {
		Guikit::UI::instance ()->call_slot (update_record, [this] () { update (); });
		update_pending.fetch_add (1);
	}
}

void
MidiTracer::update ()
{
	// Lowered before the queue is emptied: a line that arrives during the loop finds 0 and
	// requests another update. Lowered afterwards, a line written just after the last read could
	// wait until the next message.
	update_pending.fetch_sub (1);

	Glib::RefPtr<Gtk::TextBuffer> tb = trace_view.get_buffer ();
	const int excess = tb->get_line_count () - (int) history_adjustment.get_value ();
	if (excess > 0) {
		tb->erase (tb->begin (), tb->get_iter_at_line (excess));
	}
	bool appended = false;
	char* line;
	while (line_fifo.read (&line, 1) == 1) {
		// The text view keeps its own copy of the text, so the buffer can be released at once.
		tb->insert (tb->end (), line);
		line_pool.release (line);
		appended = true;
	}
	if (appended && scroll_to_end) {
		Gtk::Adjustment* adj = trace_scroller.get_vadjustment ();
		adj->set_value (adj->get_upper ());
		/* the bound grows only as the view lays the new lines out */
		follow_end = true;
	}
}

void
MidiTracer::autoscroll_toggle ()
{
	// A plain bool is enough, as its readers, update and the adjustment's handler, run in the GUI
	// thread too.
	scroll_to_end = autoscroll_check.get_active ();
}

void
MidiTracer::delta_toggle ()
{
	// Atomic because tracer reads it from another thread; the change shows from a following line
	// on.
	delta_timestamps.store (delta_check.get_active ());
}

void
MidiTracer::base_toggle ()
{
	// The box says decimal while the flag says hexadecimal, hence the negation.
	hex_numbers.store (!decimal_check.get_active ());
}

void
MidiTracer::collect_toggle ()
{
	if (enabled_check.get_active ()) {
		port_changed ();
	} else {
		// Lines already queued are left alone and still appear with the pending update.
		disconnect ();
	}
}
