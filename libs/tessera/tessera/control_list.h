/* Tessera::ControlList: the automation data of one parameter, as far as
   the control sets need it: its parameter, its interpolation style and the
   notices of style changes and of edits (Dirty).

   Used from one thread at a time; the notices run in the changing thread. */

#ifndef TESSERA_CONTROL_LIST_H
#define TESSERA_CONTROL_LIST_H

#include <kiln/signals.h>

#include <tessera/parameter.h>

namespace Tessera {

class ControlList
{
public:
	enum InterpolationStyle {
		Discrete,
		Logarithmic,
		Linear,
		Exponential,
		Curved,
	};

	explicit ControlList (Parameter const& id, InterpolationStyle s = Linear)
		: _parameter (id), _interpolation (s)
	{}
	virtual ~ControlList () {}

	Parameter const& parameter () const { return _parameter; }
	InterpolationStyle interpolation () const { return _interpolation; }

	/* false, and no notice, when the style is already s */
	bool set_interpolation (InterpolationStyle s)
	{
		if (s == _interpolation) {
			return false;
		}
		_interpolation = s;
		InterpolationChanged (s);
		return true;
	}

	/* an edit happened */
	void mark_dirty () { Dirty (); }

	Kiln::Signal1<void, InterpolationStyle> InterpolationChanged;
	Kiln::Signal0<void> Dirty;

private:
	Parameter _parameter;
	InterpolationStyle _interpolation;
};

} // namespace Tessera

#endif
