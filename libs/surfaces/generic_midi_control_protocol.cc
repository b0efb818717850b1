/*
 * Turns a device's MIDI messages into changes of controls, GUI actions and named functions, and
 * sends the controls' values back as feedback. Bindings sit in two lists, _mapped from a map file
 * and _learned from the session or by learning; for the same message the learned one wins.
 * input_ready reads messages into handle_message, which finishes a learning or acts on the binding
 * found, while controller values wait in _pending for apply_pending. periodic looks controls up
 * again and writes changed values out. _lock guards both lists, the control being learned and the
 * map's path and name; it is released before signals go out or controls are set.
 */
#include "surfaces/generic_midi_control_protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/compose.h>
#include <kiln/error.h>
#include <kiln/search_path.h>
#include <kiln/xml++.h>

#include "sorrel/async_midi_port.h"
#include "sorrel/bundle.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/sorrel.h"

using namespace SORREL;

namespace SorrelSurfaces {

char const* const GenericMidiControlProtocol::protocol_name = "Generic MIDI";
char const* const GenericMidiControlProtocol::input_name = "MIDI Control In";
char const* const GenericMidiControlProtocol::output_name = "MIDI Control Out";

namespace {

/* messages taken at one wake; the rest after the other requests */
unsigned const messages_per_wake = 4096;

/* the 0..127 a control's value shows as */
int
midi_value_of (Kiln::Controllable const& c)
{
	// A switch shows as one of the two ends: whatever lies above its lower value is 127.
	if (c.toggled ()) {
		return c.get_value () > c.lower () ? 127 : 0;
	}
	// Clamped before scaling, so the result stays within 0..127 and fits a MIDI data byte; a
	// position of 0.5 gives 64.
	double const f = std::clamp (c.internal_to_interface (c.get_value (), true), 0.0, 1.0);
	return (int) std::lround (f * 127.0);
}

// The counterpart of midi_value_of for controls that aren't switches. Both convert with the same
// rotary flag; if one differed, a pan would be fed back mirrored.
void
set_from_midi (Kiln::Controllable& c, double position)
{
	/* rotary: a pan knob turned to the left pans left */
	c.set_value (c.interface_to_internal (std::clamp (position, 0.0, 1.0), true), Kiln::Controllable::UseGroup);
}

void
set_switch (Kiln::Controllable& c, bool on)
{
	// The control's own ends are used, as they need not be 0 and 1.
	c.set_value (on ? c.upper () : c.lower (), Kiln::Controllable::UseGroup);
}

} // namespace

// The ports, the wake callback and the learning connections are in place before start, as requests
// may come in from then on. The ports are marked as served after start, and the destructor takes
// the mark off before stop.
GenericMidiControlProtocol::GenericMidiControlProtocol ()
	: Surface (protocol_name)
{
	_input = make_port<AsyncMidiInput> (input_name);
	_output = make_port<AsyncMidiPort> (output_name);
	_input->set_wake (&Surface::wake_surface, this);

	/* learning is asked for in the GUI thread; these answer there */
	Kiln::Controllable::StartLearning.connect_same_thread (
		_connections, [this] (boost::weak_ptr<Kiln::Controllable> c) { return start_learning (c); });
	Kiln::Controllable::StopLearning.connect_same_thread (
		_connections, [this] (boost::weak_ptr<Kiln::Controllable> c) { stop_learning (c); });
	Kiln::Controllable::ClearLearning.connect_same_thread (
		_connections, [this] (boost::weak_ptr<Kiln::Controllable> c) { clear_learning (c); });
	Kiln::Controllable::DescribeBinding.connect_same_thread (
		_connections, [this] (boost::weak_ptr<Kiln::Controllable> c) { return describe_binding (c); });

	start ();
	_input->set_served (true);
	_output->set_served (true);
}

GenericMidiControlProtocol::~GenericMidiControlProtocol ()
{
	_input->set_served (false);
	_output->set_served (false);
	stop ();
}

std::list<boost::shared_ptr<Bundle>>
GenericMidiControlProtocol::bundles ()
{
	boost::shared_ptr<Bundle> in (new Bundle (protocol_name, true));
	in->add_channel (input_name, DataType::MIDI, _input->full_name ());
	boost::shared_ptr<Bundle> out (new Bundle (protocol_name, false));
	out->add_channel (output_name, DataType::MIDI, _output->full_name ());
	return { in, out };
}

// Saves feedback, the map's path and both ports. Learned bindings aren't here: they name controls
// of one session and go through get_session_state.
XMLNode&
GenericMidiControlProtocol::get_state ()
{
	XMLNode& node = Surface::get_state ();
	node.set_property ("feedback", feedback ());
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (!_map_path.empty ()) {
			node.set_property ("map", _map_path);
		}
	}
	node.add_child_nocopy (_input->get_state ());
	node.add_child_nocopy (_output->get_state ());
	return node;
}

int
GenericMidiControlProtocol::set_state (XMLNode const& node, int version)
{
	// Feedback is on when the state doesn't mention it.
	bool fb = true;
	node.get_property ("feedback", fb);
	set_feedback (fb);
	std::string path;
	if (node.get_property ("map", path) && !path.empty ()) {
		std::string why;
		// set_map takes _lock itself, so it must be called without it; a std::mutex can't be
		// locked twice by one thread.
		if (!set_map (path, why)) {
			Kiln::warning << string_compose ("%1: the binding map is not used: %2", name (), why) << endmsg;
			/* kept, so that the map is used again once it can be read */
			std::lock_guard<std::mutex> lm (_lock);
			_map_path = path;
		}
	}
	// Ports are told apart by name, so their order in the state doesn't matter.
	for (XMLNode const* p : node.children ("Port")) {
		std::string n;
		p->get_property ("name", n);
		if (n == input_name) {
			_input->set_state (*p, version);
		} else if (n == output_name) {
			_output->set_state (*p, version);
		}
	}
	return 0;
}

// Gives a new node that the caller owns, or nullptr when there is nothing to save.
XMLNode*
GenericMidiControlProtocol::get_session_state ()
{
	std::lock_guard<std::mutex> lm (_lock);
	if (_learned.empty ()) {
		return nullptr;
	}
	/* a binding whose control is gone (its route removed) is kept while
	 * the program runs, for an undo, but not saved again */
	SORREL::Session* s = session ();
	XMLNode* node = new XMLNode ("Protocol");
	size_t gone = 0;
	for (Entry const& e : _learned) {
		// Only bindings to a control are checked, and only while there is a session to ask; the
		// others are always written.
		if (s && e.binding.target == MidiBinding::Control && !s->controllable_by_id (e.binding.control_id)) {
			++gone;
			continue;
		}
		node->add_child_nocopy (e.binding.get_state ());
	}
	if (gone) {
		Kiln::warning << string_compose (
					 "%1: %2 learned bindings whose controls are gone are not kept with the "
					 "session",
					 name (), gone)
			      << endmsg;
	}
	// With all controls gone the node would be empty, and counts as nothing to save.
	if (node->children ().empty ()) {
		delete node;
		return nullptr;
	}
	return node;
}

std::string
GenericMidiControlProtocol::map_path () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _map_path;
}

std::string
GenericMidiControlProtocol::map_name () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _map_name;
}

bool
GenericMidiControlProtocol::set_map (std::string const& path, std::string& why)
{
	// Read into a local map, without the lock. A file that can't be read leaves the bindings in
	// use untouched and gives its reason in why; single bad bindings are warned of and skipped.
	MidiBindingMap map;
	if (!map.read (path, why)) {
		return false;
	}
	for (std::string const& p : map.problems) {
		Kiln::warning << string_compose ("%1: %2, %3 (left out)", name (), path, p) << endmsg;
	}
	{
		std::lock_guard<std::mutex> lm (_lock);
		_mapped.clear ();
		for (MidiBinding const& b : map.bindings) {
			// The entry has no control yet. The next resolve_all finds it, from periodic or when
			// the first message for it comes in.
			Entry e;
			e.binding = b;
			_mapped.push_back (e);
		}
		_map_path = path;
		_map_name = map.name.empty () ? Glib::path_get_basename (path) : map.name;
	}
	// Sent after the lock is released: a handler that calls bindings or map_name takes _lock
	// itself and would otherwise wait for ever.
	BindingsChanged (); /* EMIT SIGNAL */
	return true;
}

void
GenericMidiControlProtocol::clear_map ()
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		_mapped.clear ();
		_map_path.clear ();
		_map_name.clear ();
	}
	BindingsChanged (); /* EMIT SIGNAL */
}

void
GenericMidiControlProtocol::set_feedback (bool yn)
{
	// Acts just on the change from off to on. As -1 is no MIDI value, it differs from whatever
	// midi_value_of gives, and the next periodic sends each control that is found.
	if (_feedback.exchange (yn) != yn && yn) {
		/* a device that was not told meanwhile is told everything again */
		std::lock_guard<std::mutex> lm (_lock);
		for (std::vector<Entry>* v : { &_mapped, &_learned }) {
			for (Entry& e : *v) {
				e.last_value = -1;
			}
		}
	}
}

std::vector<MidiBinding>
GenericMidiControlProtocol::bindings () const
{
	std::lock_guard<std::mutex> lm (_lock);
	std::vector<MidiBinding> v;
	// A copy, with the map's bindings first; for precedence see entry_for, which searches the
	// other way round.
	for (std::vector<Entry> const* l : { &_mapped, &_learned }) {
		for (Entry const& e : *l) {
			v.push_back (e.binding);
		}
	}
	return v;
}

// Gives map names with their paths. A map found later under the same name replaces the earlier
// one.
std::map<std::string, std::string>
GenericMidiControlProtocol::installed_maps ()
{
	std::map<std::string, std::string> found;
	Kiln::Searchpath sp (sorrel_data_search_path ());
	sp.add_subdirectory_to_paths ("midi_maps");
	std::string const user = user_config_directory_name ();
	if (!user.empty ()) {
		sp.add_directory (Glib::build_filename (user, "midi_maps"));
	}
	for (std::string const& dir : sp) {
		if (!Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
			continue;
		}
		// A directory that fails to open or read is passed over, and the search goes on with the
		// next.
		try {
			Glib::Dir d (dir);
			for (std::string const& f : d) {
				// At least one character must stand before the ending: "a.map" has five, while
				// ".map" alone is no map.
				if (f.size () < 5 || f.compare (f.size () - 4, 4, ".map") != 0) {
					continue;
				}
				std::string const path = Glib::build_filename (dir, f);
				MidiBindingMap m;
				std::string why;
				// The whole file is read to get its name, so a map that set_map would refuse isn't
				// offered.
				if (m.read (path, why)) {
					found[m.name.empty () ? f.substr (0, f.size () - 4) : m.name] = path;
				}
			}
		} catch (Glib::FileError const&) {
		}
	}
	return found;
}

void
GenericMidiControlProtocol::session_changed ()
{
	// Built without the lock and swapped in below, so that reading the state doesn't hold up other
	// users of the lists.
	std::vector<Entry> learned;
	if (Session* s = session ()) {
		if (XMLNode const* mine = session_state_of (*s)) {
			int n = 0;
			for (XMLNode const* c : mine->children ("Binding")) {
				++n;
				Entry e;
				std::string why;
				// why stays empty when the binding was read well but isn't a learned one; the
				// warning then gives its own reason.
				if (!MidiBinding::from_state (*c, e.binding, why) || !e.binding.learned) {
					Kiln::warning
						<< string_compose (
							   "%1: learned binding %2 of the session is left out: %3",
							   name (), n, why.empty () ? "it names no control" : why)
						<< endmsg;
					continue;
				}
				learned.push_back (e);
			}
		}
	}
	{
		std::lock_guard<std::mutex> lm (_lock);
		_learned.swap (learned);
		// The controls found so far belong to the previous session. Without the reset an entry
		// could go on holding one until the next look.
		for (Entry& e : _mapped) {
			e.control.reset ();
			e.last_value = -1;
		}
		_learning.reset ();
		resolve_all (true);
	}
	// Waiting values hold shared pointers to controls of the previous session; they are dropped,
	// so they are neither set nor kept alive. _pending is used without _lock here, in
	// handle_message and in apply_pending, so these must keep to one thread.
	_pending.clear ();
	BindingsChanged (); /* EMIT SIGNAL */
}

// Finds the controls of the entries again; the caller holds _lock. Mapped entries name a place,
// which can come to mean another control when strips or the selection change, so they are looked
// up each time. Learned ones name a fixed id and are looked up only while their control is
// missing.
void
GenericMidiControlProtocol::resolve_all (bool learned_too)
{
	Session* s = session ();
	if (!s) {
		for (std::vector<Entry>* v : { &_mapped, &_learned }) {
			for (Entry& e : *v) {
				e.control.reset ();
			}
		}
		return;
	}
	// Fetched once for all entries, so that they are resolved against the same strips and
	// selection.
	std::vector<boost::shared_ptr<Route>> const all = strips (*s);
	boost::shared_ptr<Stripable> const sel = first_selected ();
	for (Entry& e : _mapped) {
		if (e.binding.target != MidiBinding::Control) {
			continue;
		}
		boost::shared_ptr<Kiln::Controllable> c = e.binding.place.resolve (*s, all, sel);
		// c may be null when nothing is at the place now; the entry then lets go of its old
		// control.
		if (c != e.control.lock ()) {
			/* another control now at the place: it is told its value */
			e.control = c;
			e.last_value = -1;
		}
	}
	if (!learned_too) {
		return;
	}
	for (Entry& e : _learned) {
		if (e.binding.target == MidiBinding::Control && e.control.expired ()) {
			e.control = s->controllable_by_id (e.binding.control_id);
			e.last_value = -1;
		}
	}
}

// Learned entries come first, which lets a learned binding override the map; within a list the
// first match wins. The pointer leads into a vector, so it is good only while _lock is held and
// neither list is changed.
GenericMidiControlProtocol::Entry*
GenericMidiControlProtocol::entry_for (MidiMessageKey const& k)
{
	for (std::vector<Entry>* v : { &_learned, &_mapped }) {
		for (Entry& e : *v) {
			if (e.binding.key == k) {
				return &e;
			}
		}
	}
	return nullptr;
}

void
GenericMidiControlProtocol::input_ready ()
{
	uint8_t msg[AsyncMidiInput::max_size];
	unsigned taken = 0;
	// The bound keeps a device that never pauses from holding up the surface's other requests.
	while (taken < messages_per_wake) {
		size_t const n = _input->read (msg);
		if (!n) {
			break;
		}
		handle_message (msg, n);
		++taken;
	}
	// Controller values are set once the batch is through: of 200 messages from one moving fader
	// only the last position reaches the control.
	apply_pending ();
	if (uint64_t const dropped = _input->take_dropped ()) {
		warn_limited ("flood", string_compose ("%1 messages of the device were dropped: it sends faster than "
						       "they can be taken",
						       dropped));
	}
	// A loop that ran out of messages leaves taken below the limit. If exactly 4096 were waiting,
	// the extra wake finds nothing to read, which does no harm.
	if (taken == messages_per_wake) {
		/* more may wait: after the other requests */
		wake ();
	}
}

// Works in two steps: under the lock it finds what the message means and notes it in locals, then
// it acts without the lock.
void
GenericMidiControlProtocol::handle_message (uint8_t const* msg, size_t size)
{
	MidiMessageKey key;
	uint8_t value;
	bool note_on;
	if (!MidiMessageKey::of_message (msg, size, key, value, note_on)) {
		return;
	}
	boost::shared_ptr<Kiln::Controllable> learned_control;
	boost::shared_ptr<Kiln::Controllable> c;
	// A copy, because the entry itself may be replaced as soon as the lock is released; c likewise
	// keeps the control alive until it has been set.
	MidiBinding b;
	bool found = false;
	bool was_held = false;
	{
		std::lock_guard<std::mutex> lm (_lock);
		/* a note off or a program change teaches nothing */
		boost::shared_ptr<Kiln::Controllable> const l = _learning.lock ();
		// A message that can't teach falls through to the bindings and acts as usual, while the
		// learning goes on waiting.
		if (l && key.kind != MidiMessageKey::Program && (key.kind == MidiMessageKey::Controller || note_on)) {
			learn (key, l);
			_learning.reset ();
			learned_control = l;
		} else if (Entry* e = entry_for (key)) {
			found = true;
			b = e->binding;
			c = e->control.lock ();
			if (!c && b.target == MidiBinding::Control && session ()) {
				// Perhaps the control has appeared since the last look. e stays good, as
				// resolve_all changes entries in place and doesn't resize the lists.
				resolve_all (true);
				c = e->control.lock ();
			}
			if (key.kind == MidiMessageKey::Controller) {
				/* the device shows this value already */
				e->last_value = value;
			}
			// Taken before held is updated below, as a note off needs to know whether the note was
			// down.
			was_held = e->held;
			if (key.kind == MidiMessageKey::Note) {
				e->held = note_on;
			}
		}
	}
	if (learned_control) {
		// The message that taught a binding ends here and doesn't move the control as well.
		learned_control->LearningFinished (); /* EMIT SIGNAL */
		mark_session_modified ();
		BindingsChanged (); /* EMIT SIGNAL */
		return;
	}
	if (!found) {
		return;
	}
	if (b.target != MidiBinding::Control) {
		// Letting go of a button doesn't count as a press: neither a note off nor a controller
		// falling to 0 does anything.
		bool const press = key.kind == MidiMessageKey::Program ||
				   (key.kind == MidiMessageKey::Note && note_on) ||
				   (key.kind == MidiMessageKey::Controller && value > 0);
		if (press) {
			if (b.target == MidiBinding::Action) {
				// The action is written as group and name with a slash between: "Group/name" is
				// split into "Group" and "name".
				std::string::size_type const slash = b.action.find ('/');
				BasicUI::AccessAction (b.action.substr (0, slash),
						       b.action.substr (slash + 1)); /* EMIT SIGNAL */
			} else {
				run_function (b.function);
			}
		}
		return;
	}
	if (!c) {
		return;
	}
	if (key.kind == MidiMessageKey::Controller) {
		// A switch goes on from 64 upwards, so 63 is off; other controls take 0..127 as 0.0 to
		// 1.0.
		double const position = c->toggled () ? (value >= 64 ? 1.0 : 0.0) : value / 127.0;
		// A later value of the same control replaces the one waiting. The shared pointer beside
		// the key keeps the control alive, so its address can't pass to another one meanwhile.
		_pending[c.get ()] = std::make_pair (c, position);
		return;
	}
	/* a note; what waits of the same control goes first */
	apply_pending ();
	// For a control that isn't a switch the velocity is the position, 127 being the top; the note
	// off leaves it where it is.
	if (!c->toggled ()) {
		if (note_on) {
			set_from_midi (*c, value / 127.0);
		}
	} else if (b.momentary) {
		/* a second note off (a device that sends both kinds) changes nothing */
		if (note_on || was_held) {
			// On while the note is held, off when it is released.
			set_switch (*c, note_on);
		}
	} else if (note_on) {
		// Not momentary: each note on turns the switch over, and the note off is ignored.
		set_switch (*c, !(c->get_value () > c->lower ()));
	}
}

void
GenericMidiControlProtocol::apply_pending ()
{
	std::map<Kiln::Controllable*, std::pair<boost::shared_ptr<Kiln::Controllable>, double>> p;
	// Emptied before anything is set, so a value that comes to wait during the setting isn't lost
	// or handled twice.
	p.swap (_pending);
	for (auto& v : p) {
		set_from_midi (*v.second.first, v.second.second);
	}
}

// The caller holds _lock. A binding of the map for the same message stays in its list and is
// outranked in entry_for; it works again once the learned one is cleared.
void
GenericMidiControlProtocol::learn (MidiMessageKey const& key, boost::shared_ptr<Kiln::Controllable> const& c)
{
	/* one learned binding per message and per control */
	_learned.erase (std::remove_if (_learned.begin (), _learned.end (),
					[&] (Entry const& e) {
						return e.binding.key == key || e.binding.control_id == c->id ();
					}),
			_learned.end ());
	Entry e;
	e.binding.key = key;
	e.binding.target = MidiBinding::Control;
	e.binding.learned = true;
	e.binding.control_id = c->id ();
	e.control = c;
	_learned.push_back (e);
}

bool
GenericMidiControlProtocol::start_learning (boost::weak_ptr<Kiln::Controllable> c)
{
	std::lock_guard<std::mutex> lm (_lock);
	// One control can wait at a time: a new request takes the place of the earlier one.
	_learning = c;
	return !c.expired ();
}

void
GenericMidiControlProtocol::stop_learning (boost::weak_ptr<Kiln::Controllable> c)
{
	std::lock_guard<std::mutex> lm (_lock);
	// Weak pointers have no equality; neither ordered before the other means the same owner. This
	// holds even when the control is already gone, and a request to stop another control's
	// learning changes nothing.
	if (!_learning.owner_before (c) && !c.owner_before (_learning)) {
		_learning.reset ();
	}
}

void
GenericMidiControlProtocol::clear_learning (boost::weak_ptr<Kiln::Controllable> w)
{
	// The strong pointer keeps the control alive up to the signal at the end.
	boost::shared_ptr<Kiln::Controllable> c = w.lock ();
	if (!c) {
		return;
	}
	bool removed = false;
	{
		std::lock_guard<std::mutex> lm (_lock);
		size_t const had = _learned.size ();
		_learned.erase (std::remove_if (_learned.begin (), _learned.end (),
						[&] (Entry const& e) { return e.binding.control_id == c->id (); }),
				_learned.end ());
		removed = had != _learned.size ();
	}
	if (removed) {
		// This runs in the GUI thread, so marking the session is handed over through call_slot
		// instead of being done directly as in handle_message.
		call_slot (MISSING_INVALIDATOR, [this] () { mark_session_modified (); });
		BindingsChanged (); /* EMIT SIGNAL */
	}
	// Sent even when no binding was removed, so whoever asked gets an answer.
	c->LearningFinished (); /* EMIT SIGNAL */
}

std::string
GenericMidiControlProtocol::describe_binding (boost::weak_ptr<Kiln::Controllable> w)
{
	boost::shared_ptr<Kiln::Controllable> c = w.lock ();
	std::string lines;
	if (!c) {
		return lines;
	}
	std::lock_guard<std::mutex> lm (_lock);
	for (Entry const& e : _learned) {
		// Learned bindings are compared by id, which works without a resolved control. Mapped ones
		// below have just the control last found, so one not yet looked up isn't listed.
		if (e.binding.control_id == c->id ()) {
			lines += (lines.empty () ? "" : "\n") + e.binding.key.describe () + " (learned)";
		}
	}
	for (Entry const& e : _mapped) {
		if (e.binding.target == MidiBinding::Control && e.control.lock () == c) {
			lines += (lines.empty () ? "" : "\n") + e.binding.key.describe () +
				 string_compose (" (%1)", _map_name);
		}
	}
	return lines;
}

void
GenericMidiControlProtocol::mark_session_modified ()
{
	if (Session* s = session ()) {
		s->set_dirty ();
	}
}

void
GenericMidiControlProtocol::run_function (std::string const& fn)
{
	// A name that isn't known does nothing.
	MidiFunction const* f = midi_function (fn);
	if (!f) {
		return;
	}
	if (f->action_group) {
		BasicUI::AccessAction (f->action_group, f->action_name); /* EMIT SIGNAL */
		return;
	}
	// Made a std::string so that the comparisons below go by the text and not by the pointer.
	std::string const n = f->name;
	if (n == "goto-view-") {
		// The number is taken from the name as it was bound: the prefix has 10 characters, so
		// "goto-view-3" gives view 3.
		ControlProtocol::GotoView ((uint32_t) atoi (fn.c_str () + n.size ())); /* EMIT SIGNAL */
	} else if (n == "scroll-forward" || n == "scroll-back") {
		/* a quarter of a page a press */
		ControlProtocol::ScrollTimeline (n == "scroll-forward" ? 0.25f : -0.25f); /* EMIT SIGNAL */
	} else if (n == "zoom-all-tracks-in") {
		ControlProtocol::VerticalZoomInAll (); /* EMIT SIGNAL */
	} else if (n == "zoom-all-tracks-out") {
		ControlProtocol::VerticalZoomOutAll (); /* EMIT SIGNAL */
	} else if (n == "zoom-selected-tracks-in") {
		ControlProtocol::VerticalZoomInSelected (); /* EMIT SIGNAL */
	} else if (n == "zoom-selected-tracks-out") {
		ControlProtocol::VerticalZoomOutSelected (); /* EMIT SIGNAL */
	} else if (n == "close-dialog") {
		ControlProtocol::CloseDialog (); /* EMIT SIGNAL */
	} else if (n == "undo") {
		ControlProtocol::Undo (); /* EMIT SIGNAL */
	} else if (n == "redo") {
		ControlProtocol::Redo (); /* EMIT SIGNAL */
	} else if (n == "zoom-in") {
		ControlProtocol::ZoomIn (); /* EMIT SIGNAL */
	} else if (n == "zoom-out") {
		ControlProtocol::ZoomOut (); /* EMIT SIGNAL */
	} else if (n == "zoom-to-session") {
		ControlProtocol::ZoomToSession (); /* EMIT SIGNAL */
	} else if (n == "step-tracks-up") {
		ControlProtocol::StepTracksUp (); /* EMIT SIGNAL */
	} else if (n == "step-tracks-down") {
		ControlProtocol::StepTracksDown (); /* EMIT SIGNAL */
	} else if (n == "select-next-strip" || n == "select-previous-strip") {
		Session* s = session ();
		if (!s) {
			return;
		}
		std::vector<boost::shared_ptr<Route>> const all = strips (*s);
		if (all.empty ()) {
			return;
		}
		boost::shared_ptr<Stripable> const sel = first_selected ();
		auto at = std::find (all.begin (), all.end (), sel);
		size_t i = 0;
		// With nothing selected, or a selection that isn't among the strips, either direction
		// begins at the first strip. At the ends it stays put: of 8 strips, next on index 7
		// selects 7 again.
		if (at != all.end ()) {
			i = at - all.begin ();
			if (n == "select-next-strip") {
				i = std::min (i + 1, all.size () - 1);
			} else if (i > 0) {
				--i;
			}
		}
		ControlProtocol::SetStripableSelection (all[i]); /* EMIT SIGNAL */
	}
}

void
GenericMidiControlProtocol::periodic ()
{
	// The messages are gathered here under the lock and written after it is released, so a write
	// doesn't hold up the other users of the lists.
	std::vector<uint8_t> out;
	{
		std::lock_guard<std::mutex> lm (_lock);
		/* learned controls that have not shown up are looked for once a
		 * second: the look walks every route's controls */
		resolve_all (++_ticks % 25 == 0);
		// Placed after resolve_all, so that controls are kept up to date for incoming messages
		// with feedback off too.
		if (!_feedback.load ()) {
			return;
		}
		for (std::vector<Entry>* v : { &_mapped, &_learned }) {
			for (Entry& e : *v) {
				if (e.binding.target != MidiBinding::Control) {
					continue;
				}
				boost::shared_ptr<Kiln::Controllable> c = e.control.lock ();
				if (!c) {
					continue;
				}
				int const value = midi_value_of (*c);
				// Compared in MIDI steps, so a change too small to show in 0..127 sends nothing.
				if (value == e.last_value) {
					continue;
				}
				e.last_value = value;
				MidiMessageKey const& k = e.binding.key;
				// The status byte holds the channel in its low four bits: controller 7 on channel
				// 2 goes out as 0xb2, 7, value. A program change binding gets no feedback.
				if (k.kind == MidiMessageKey::Controller) {
					out.insert (out.end (),
						    { (uint8_t) (0xb0 | k.channel), k.number, (uint8_t) value });
				} else if (k.kind == MidiMessageKey::Note) {
					// A note can show just on or off, so a fader at 1 lights it with 127 as one at
					// the top does, and 0 sends a note off.
					if (value) {
						out.insert (out.end (),
							    { (uint8_t) (0x90 | k.channel), k.number, 127 });
					} else {
						out.insert (out.end (), { (uint8_t) (0x80 | k.channel), k.number, 0 });
					}
				}
			}
		}
	}
	// Each message put into out above is three bytes long, so the steps of three always begin at a
	// status byte.
	for (size_t i = 0; i + 3 <= out.size (); i += 3) {
		if (!_output->write (&out[i], 3, 0)) {
			warn_limited ("feedback", "feedback was dropped: the output is full");
			break;
		}
	}
}

} // namespace SorrelSurfaces
