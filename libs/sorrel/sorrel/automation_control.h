/* AutomationControl: one controllable value of the engine (a strip
 * parameter, gain, pan, trim, ...), with its range, default and a
 * change signal; ReadOnlyControl: a value the engine writes (a meter or a
 * plug-in output) that the GUI polls.
 *
 * set_value() and the touch calls come from non-audio threads and emit
 * Changed in the calling thread. get_value() and the audio-thread setters
 * (set_value_rt on a ReadOnlyControl) are lock-free atomics and never
 * allocate. */
#pragma once

#include <atomic>
#include <string>

#include <boost/enable_shared_from_this.hpp>

#include <kiln/id.h>
#include <kiln/signals.h>

#include "sorrel/types.h"

class XMLNode;

namespace SORREL {

class AutomationControl : public boost::enable_shared_from_this<AutomationControl>
{
public:
	/* Who else a change reaches: 1 this control alone, 2 its route group. */
	enum GroupControlDisposition { InverseGroup = 0, NoGroup = 1, UseGroup = 2, ForGroup = 3 };

	struct Range {
		double lower = 0.0;
		double upper = 1.0;
		double normal = 0.0;
		bool toggled = false;
		bool integer_step = false;
		bool logarithmic = false;
	};

	AutomationControl (std::string const& name, Range const& range);
	virtual ~AutomationControl () {}

	std::string const& name () const { return _name; }
	Kiln::ID const& id () const { return _id; }

	double lower () const { return _range.lower; }
	double upper () const { return _range.upper; }
	double normal () const { return _range.normal; }
	bool toggled () const { return _range.toggled; }
	Range const& range () const { return _range; }

	/* Sets the value, clamped to the range (toggles become 0 or 1,
	 * integer controls are rounded), and emits Changed when it moved. */
	virtual void set_value (double v, GroupControlDisposition gcd = NoGroup);
	double get_value () const { return _value.load (); }

	/* Interface position 0..1 and back (logarithmic controls map on the
	 * log scale). */
	double internal_to_interface (double v) const;
	double interface_to_internal (double p) const;

	void start_touch (samplepos_t) { _touching = true; }
	void stop_touch (samplepos_t) { _touching = false; }
	bool touching () const { return _touching; }

	bool writable () const { return _writable; }

	/* (emitted by set_value, arguments: from self, group disposition) */
	Kiln::Signal2<void, bool, GroupControlDisposition> Changed;

	/* "Controllable" node with name, id and value. */
	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);

protected:
	double clamp (double) const;

	std::string _name;
	Kiln::ID _id;
	Range _range;
	std::atomic<double> _value;
	bool _touching = false;
	bool _writable = true;
};

class ReadOnlyControl : public AutomationControl
{
public:
	ReadOnlyControl (std::string const& name, Range const& range);

	/* Refused: only the engine writes a read-only control. */
	void set_value (double, GroupControlDisposition = NoGroup) override {}

	/* Audio thread: stores a new reading without any signal. */
	void set_value_rt (double v) { _value.store (v); }
};

} // namespace SORREL
