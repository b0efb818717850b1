/* Selectable: the mix-in of everything the editor or the mixer can select
 * (views, timeline items, automation points): one selected flag, false at
 * first. GUI thread only. */
#pragma once

#include <sigc++/trackable.h>

class Selectable : public virtual sigc::trackable
{
public:
	Selectable ()
		: _selected (false)
	{
	}
	virtual ~Selectable () {}

	virtual void set_selected (bool yn)
	{
		if (yn != _selected) {
			_selected = yn;
		}
	}
	virtual bool selected () const { return _selected; }

protected:
	bool _selected;
};
