/* ObjectClick: what a click on an object (a region view, a control
 * point) does to the selection, press and release apart, with the one
 * thing it keeps between the two.
 *
 * A plain click selects an unselected object alone on the press and keeps
 * a selection the object is part of, so that all of it can be dragged; its
 * release on one of several selected objects keeps that one alone. A
 * toggle click adds an unselected object on the press and takes a selected
 * one out on the release of the same click.
 *
 * GUI thread only. */
#pragma once

#include <cstddef>

class ObjectClick
{
public:
	enum Change {
		Keep,
		SelectAlone,
		Add,
		Remove,
	};

	Change plain (bool press, bool selected, size_t n_selected) const
	{
		if (!selected || (!press && n_selected > 1)) {
			return SelectAlone;
		}
		return Keep;
	}

	Change toggle (bool press, bool selected)
	{
		if (press) {
			_remove_on_release = selected;
			return selected ? Keep : Add;
		}
		bool const remove = _remove_on_release && selected;
		_remove_on_release = false;
		return remove ? Remove : Keep;
	}

	/* a press of another kind: its release takes nothing out */
	void forget () { _remove_on_release = false; }

private:
	bool _remove_on_release = false;
};
