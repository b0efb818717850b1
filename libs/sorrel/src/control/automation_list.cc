#include "sorrel/automation_list.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include <kiln/xml++.h>

namespace SORREL {

const std::string AutomationList::xml_node_name = "AutomationList";

std::string
auto_state_to_string (AutoState s)
{
	switch (s) {
	case Write:
		return "Write";
	case Touch:
		return "Touch";
	case Play:
		return "Play";
	case Latch:
		return "Latch";
	default:
		return "Off";
	}
}

AutoState
string_to_auto_state (std::string const& s)
{
	if (s == "Write") {
		return Write;
	} else if (s == "Touch") {
		return Touch;
	} else if (s == "Play") {
		return Play;
	} else if (s == "Latch") {
		return Latch;
	}
	return Off;
}

AutomationList::AutomationList (Tessera::Parameter const& p, InterpolationStyle s)
	: ControlList (p, s)
{
}

AutomationList::AutomationList (AutomationList const& o)
	: ControlList (o)
	, _state (o._state.load ())
{
	if (automation_state () == Write) {
		reserve_write_notes (true, 1);
	}
}

AutomationList::AutomationList (AutomationList const& o, double start, double end)
	: ControlList (o, start, end)
	, _state (o._state.load ())
{
	if (automation_state () == Write) {
		reserve_write_notes (true, 1);
	}
}

AutomationList::AutomationList (XMLNode const& node, Tessera::Parameter const& p)
	: ControlList (p)
{
	if (node.name () != xml_node_name) {
		throw std::runtime_error ("not an automation list: <" + node.name () + ">");
	}
	set_state (node, 0);
}

AutomationList::~AutomationList ()
{
	if (automation_state () == Write) {
		reserve_write_notes (true, -1);
	}
}

boost::shared_ptr<Tessera::ControlList>
AutomationList::create (Tessera::Parameter const& p) const
{
	return boost::shared_ptr<Tessera::ControlList> (new AutomationList (p, interpolation ()));
}

void
AutomationList::set_automation_state (AutoState s)
{
	const AutoState was = (AutoState) _state.exchange (s);
	if (was == s) {
		return;
	}
	if (s == Write || was == Write) {
		reserve_write_notes (true, s == Write ? 1 : -1);
	}
	_touched.store (false);
	cue_rt ();
	automation_state_changed (s); /* EMIT SIGNAL */
}

void
AutomationList::set_rt_cue (std::atomic<bool>* cue, AutomationControl* owner)
{
	std::lock_guard<std::mutex> lm (_cue_lock);
	_cue = cue;
	_owner = owner;
}

void
AutomationList::set_rt_group_cue (std::shared_ptr<std::atomic<bool>> cue)
{
	std::lock_guard<std::mutex> lm (_cue_lock);
	_group_cue = std::move (cue);
}

namespace {

/* The group cues' slots, in blocks that are never freed: a slot goes back
 * to the free list when its last owner lets it go. */
struct CueSlot {
	std::atomic<bool> raised { true };
	CueSlot* next_free = nullptr;
};

std::mutex&
cue_pool_lock ()
{
	static std::mutex* m = new std::mutex;
	return *m;
}

CueSlot* free_cues = nullptr;

} // namespace

std::shared_ptr<std::atomic<bool>>
AutomationList::make_group_cue ()
{
	CueSlot* slot;
	{
		std::lock_guard<std::mutex> lm (cue_pool_lock ());
		if (!free_cues) {
			const size_t n = 64;
			CueSlot* b = new CueSlot[n];
			/* handed out in address order */
			for (size_t i = n; i-- > 0;) {
				b[i].next_free = free_cues;
				free_cues = &b[i];
			}
		}
		slot = free_cues;
		free_cues = slot->next_free;
		slot->next_free = nullptr;
	}
	slot->raised.store (true);
	return std::shared_ptr<std::atomic<bool>> (&slot->raised, [slot] (std::atomic<bool>*) {
		std::lock_guard<std::mutex> lm (cue_pool_lock ());
		slot->next_free = free_cues;
		free_cues = slot;
	});
}

void
AutomationList::cue_rt ()
{
	std::lock_guard<std::mutex> lm (_cue_lock);
	if (_cue) {
		_cue->store (true);
	}
	if (_group_cue) {
		_group_cue->store (true);
	}
	/* under the lock: the owner cannot be going meanwhile */
	if (_owner) {
		note_automating (_owner);
	}
}

bool
AutomationList::automation_playback () const
{
	switch (automation_state ()) {
	case Play:
		return true;
	case Touch:
		return !touching ();
	case Latch:
		return !touched ();
	default:
		return false;
	}
}

bool
AutomationList::automation_write () const
{
	switch (automation_state ()) {
	case Write:
		return true;
	case Touch:
		return touching ();
	case Latch:
		return touched ();
	default:
		return false;
	}
}

void
AutomationList::start_touch (double)
{
	/* room for what the audio thread notes while it is held */
	if (automation_state () == Touch || automation_state () == Latch) {
		reserve_write_notes (false, 1);
	}
	_touching.store (true);
	_touched.store (true);
	_touch_begun.store (true);
	cue_rt ();
}

void
AutomationList::stop_touch (double)
{
	_touching.store (false);
}

void
AutomationList::transport_stopped ()
{
	if (!_touching.load ()) {
		_touched.store (false);
	}
}

XMLNode&
AutomationList::get_state ()
{
	XMLNode* node = new XMLNode (xml_node_name);
	node->set_property ("automation-id", (int64_t) parameter ().type ());
	node->set_property ("id", id ().to_s ());
	node->set_property ("interpolation-style", (int) interpolation ());
	node->set_property ("state", auto_state_to_string (automation_state ()));
	/* what a stream at max_digits10 writes (%.17g), without one per list:
	 * a session saves thousands */
	std::string str;
	{
		std::shared_lock<std::shared_mutex> lm (lock ());
		char buf[64];
		const int digits = std::numeric_limits<double>::max_digits10;
		/* a whole number (the times mostly, many values too) comes out
		 * the same in its integer form, far cheaper to make */
		auto put = [digits] (char* at, char* end, double v) {
			if (v == std::floor (v) && std::fabs (v) < 1e15 && (v != 0.0 || !std::signbit (v))) {
				return std::to_chars (at, end, (int64_t) v).ptr;
			}
			return std::to_chars (at, end, v, std::chars_format::general, digits).ptr;
		};
		for (Tessera::ControlEvent const* e : events ()) {
			char* const end = buf + sizeof (buf);
			char* at = put (buf, end, e->when);
			*at++ = ' ';
			at = put (at, end, e->value);
			*at++ = '\n';
			str.append (buf, at);
		}
	}
	node->add_child ("events")->add_content (str);
	return *node;
}

namespace {

bool
digit (char c)
{
	return c >= '0' && c <= '9';
}

/* The next number of a saved list, taken as a C-locale stream takes it
 * (blanks skipped, then sign, digits, point, exponent; a piece that is
 * not a whole number, or past the range, fails), without a stream per
 * list: a session loads thousands. in moves past what was taken. */
bool
read_double (char const*& in, double& v)
{
	char const* p = in;
	while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
		++p;
	}
	char const* const start = p;
	if (*p == '+' || *p == '-') {
		++p;
	}
	bool mantissa = false;
	while (digit (*p)) {
		++p;
		mantissa = true;
	}
	if (*p == '.') {
		++p;
		while (digit (*p)) {
			++p;
			mantissa = true;
		}
	}
	if (mantissa && (*p == 'e' || *p == 'E')) {
		++p;
		if (*p == '+' || *p == '-') {
			++p;
		}
		while (digit (*p)) {
			++p;
		}
	}
	in = p;
	if (p == start) {
		return false;
	}
	/* from_chars takes no plus sign */
	char const* const first = *start == '+' ? start + 1 : start;
	const std::from_chars_result r = std::from_chars (first, p, v);
	if (r.ec == std::errc::result_out_of_range) {
		/* overflow fails; underflow takes what strtod gives */
		const std::string piece (start, p);
		char* end = nullptr;
		v = strtod (piece.c_str (), &end);
		return end == piece.c_str () + piece.size () && !std::isinf (v);
	}
	return r.ec == std::errc () && r.ptr == p;
}

thread_local bool scratch_busy = false;

/* Where a restore builds the new points before they go in whole: a list
 * kept a thread, so that loading many lists makes no signals for each; a
 * restore begun from a slot during another builds in a list of its own. */
class Scratch
{
public:
	Scratch (Tessera::Parameter const& p, Tessera::ControlList::InterpolationStyle s)
	{
		thread_local Tessera::ControlList kept (p);
		if (scratch_busy) {
			_own.reset (new Tessera::ControlList (p, s));
			_l = _own.get ();
			return;
		}
		scratch_busy = true;
		_l = &kept;
		_l->set_parameter (p);
		_l->set_interpolation (s);
	}
	~Scratch ()
	{
		if (!_own) {
			_l->clear ();
			scratch_busy = false;
		}
	}
	Tessera::ControlList& list () { return *_l; }

private:
	Tessera::ControlList* _l;
	std::unique_ptr<Tessera::ControlList> _own;
};

} // namespace

int
AutomationList::set_state (XMLNode const& node, int)
{
	return restore (node, false);
}

int
AutomationList::set_state_with_points (XMLNode const& node)
{
	return restore (node, true);
}

int
AutomationList::restore (XMLNode const& node, bool need_points)
{
	if (node.name () != xml_node_name) {
		return -1;
	}
	int style = (int) interpolation ();
	if (!node.get_property ("interpolation-style", style) || style < Discrete || style > Exponential) {
		style = (int) interpolation ();
	}
	/* events in time order, each a time and a finite value; a damaged
	 * line ends the list there */
	Scratch scratch (parameter (), (InterpolationStyle) style);
	ControlList& fresh = scratch.list ();
	fresh.set_range (lower (), upper ());
	for (XMLNode const* c : node.children ()) {
		if (c->name () != "events") {
			continue;
		}
		std::string const& text = c->child_content ();
		char const* in = text.c_str ();
		double when, value, last = -std::numeric_limits<double>::infinity ();
		while (read_double (in, when) && read_double (in, value)) {
			if (!std::isfinite (when) || !std::isfinite (value) || when < last || when < 0.0) {
				break;
			}
			fresh.fast_simple_add (when, value);
			last = when;
		}
	}
	if (need_points && fresh.empty ()) {
		return -1;
	}
	std::string s;
	if (node.get_property ("id", s)) {
		set_id (s);
	}
	set_interpolation ((InterpolationStyle) style);
	if (node.get_property ("state", s)) {
		/* a pass never resumes from a saved state: writing becomes touching */
		AutoState st = string_to_auto_state (s);
		set_automation_state (st == Write ? Touch : st);
	}
	ControlList::operator= (std::move (fresh));
	StateChanged (); /* EMIT SIGNAL */
	return 0;
}

} // namespace SORREL
