/* MidiTracer: a tool window showing, one line per message, the MIDI that
 * passes through one of the engine's MIDI ports, with absolute or delta
 * timestamps and data bytes in hexadecimal or decimal.
 *
 * Messages are formatted in the thread that feeds the traced parser (an
 * engine thread) into buffers of a pool made at construction and passed
 * to the GUI through a lock-free ring; the GUI appends them to the text
 * view in one update and keeps a bounded history. Everything else is the
 * GUI thread's. */
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/textview.h>

#include <kiln/event_loop.h>
#include <kiln/pool.h>
#include <kiln/ringbuffer.h>
#include <kiln/scoped_connections.h>
#include <notewire/parser.h>

#include "config/sorrel_window.h"

namespace SORREL {
class MidiPort;
}

class MidiTracer : public SorrelWindow
{
public:
	MidiTracer ();
	~MidiTracer ();

	/* the traced parser's message slot: formats and queues one line */
	void tracer (MIDI::Parser& parser, uint8_t* msg, size_t len, int64_t timestamp);
	/* moves the queued lines into the view */
	void update ();
	/* refills the port chooser from the engine's MIDI ports */
	void ports_changed ();
	/* the chooser's change: detaches, then attaches to the chosen port */
	void port_changed ();
	void disconnect ();

private:
	void autoscroll_toggle ();
	void delta_toggle ();
	void base_toggle ();
	void collect_toggle ();

	Gtk::TextView trace_view;
	Gtk::ScrolledWindow trace_scroller;
	Gtk::Adjustment history_adjustment;
	Gtk::SpinButton history_spinner;
	Gtk::Label history_label;
	Gtk::HBox history_box;
	/* the tracing thread's */
	int64_t last_timestamp;
	bool scroll_to_end;
	/* lines were appended: the end stays in sight as they are laid out */
	bool follow_end;
	std::atomic<bool> hex_numbers;
	std::atomic<bool> delta_timestamps;
	std::atomic<int> update_pending;
	Kiln::RingBuffer<char*> line_fifo;
	Pool line_pool;
	Gtk::CheckButton autoscroll_check;
	Gtk::CheckButton decimal_check;
	Gtk::CheckButton enabled_check;
	Gtk::CheckButton delta_check;
	Gtk::ComboBoxText port_chooser;
	Kiln::ScopedConnection parser_link;
	Kiln::ScopedConnection port_list_link;
	MIDI::Parser trace_parser;
	/* not owned: a port kept past its track would keep its name in the
	 * back end; a port that goes takes the parser back itself */
	boost::weak_ptr<SORREL::MidiPort> traced_port;
	/* an asynchronous port's own parser calls us until disconnect has
	 * closed this; the slot holds it, so it outlives the window */
	struct AsyncGate {
		std::mutex lock;
		bool open = true;
	};
	boost::shared_ptr<AsyncGate> async_gate;
	/* made once in the GUI thread: the tracing thread may not add a
	 * record to the window itself */
	Kiln::EventLoop::InvalidationRecord* update_record;
};
