/* Controllable: the base of every value that a widget, a control surface
   or MIDI learn can set.

   A controllable has a name, flags, a value (set_value / get_value, given
   by each kind) and a position on a 0..1 interface scale, mapped linearly
   over lower()..upper() unless a kind maps otherwise. Changes are
   announced on Changed (also reachable as value_changed). GUIFocusChanged
   is class-wide: widgets emit it when the pointer enters or leaves a
   control. Its state (name, id, flags, saved value) goes through XMLNode.

   MIDI learn: a widget asks, through the class-wide StartLearning, that
   the next controller a surface sees be bound to a control; a surface
   that can learn answers true. StopLearning withdraws the request,
   ClearLearning forgets the control's learned bindings and
   DescribeBinding asks what the control is bound to, DescribeForUser what
   the user knows it as (its owner answers). Any thread emits
   them; a surface's slots run in the emitting thread and do not block.
   The surface tells the control's LearningFinished once it has bound (or
   forgotten) it, from its own thread.

   Value access follows the kind's own threading; the defaults here are
   pure and never block. State and signals allocate. */

#ifndef KILN_CONTROLLABLE_H
#define KILN_CONTROLLABLE_H

#include <string>

#include <boost/enable_shared_from_this.hpp>
#include <boost/weak_ptr.hpp>

#include <kiln/signals.h>
#include <kiln/stateful_destructible.h>

namespace Kiln {

class Controllable : public StatefulDestructible, public boost::enable_shared_from_this<Controllable>
{
public:
	enum Flag {
		Toggle = 0x1,
		GainLike = 0x2,
		RealTime = 0x4,
		NotAutomatable = 0x8,
		InlineControl = 0x10,
		HiddenControl = 0x20,
	};

	/* how a change reaches the other members of a control group */
	enum GroupControlDisposition {
		InverseGroup = 0, /* apply to the group's others if not grouped, else only here */
		NoGroup = 1,      /* only here */
		UseGroup = 2,     /* as the group's sharing says */
		ForGroup = 3,     /* this call comes from the group */
	};

	Controllable (std::string const& name, Flag f = Flag (0));
	virtual ~Controllable () {}

	virtual void set_value (double value, GroupControlDisposition group_override) = 0;
	virtual double get_value () const = 0;

	/* the value written into saved state */
	virtual double get_save_value () const { return get_value (); }

	virtual double internal_to_interface (double val, bool rotary = false) const;
	virtual double interface_to_internal (double fraction, bool rotary = false) const;

	virtual float get_interface (bool rotary = false) const;
	/* clamps to 0..1, then sets the mapped value for this control only */
	virtual void set_interface (float fraction, bool rotary = false);

	virtual std::string get_user_string () const { return std::string (); }

	virtual double lower () const { return 0.0; }
	virtual double upper () const { return 1.0; }
	virtual double normal () const { return 0.0; }

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

	std::string const& name () const { return _name; }
	Flag flags () const { return _flags; }
	void set_flags (Flag f) { _flags = f; }
	bool toggled () const { return _flags & Toggle; }

	static std::string const xml_node_name;

	Signal2<void, bool, GroupControlDisposition> Changed;
	Signal2<void, bool, GroupControlDisposition>& value_changed;

	static Signal1<void, boost::weak_ptr<Controllable>> GUIFocusChanged;

	static Signal1<bool, boost::weak_ptr<Controllable>> StartLearning;
	static Signal1<void, boost::weak_ptr<Controllable>> StopLearning;
	static Signal1<void, boost::weak_ptr<Controllable>> ClearLearning;
	/* a line per binding ("CC 7 on channel 1"), empty when none */
	static Signal1<std::string, boost::weak_ptr<Controllable>> DescribeBinding;
	/* what the user knows the control as ("Audio 1: Fader"), from whoever
	 * owns it; no answer or an empty one: its name */
	static Signal1<std::string, boost::weak_ptr<Controllable>> DescribeForUser;
	Signal0<void> LearningFinished;

private:
	std::string _name;
	Flag _flags;
};

} // namespace Kiln

#endif
