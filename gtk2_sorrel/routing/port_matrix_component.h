/* PortMatrixComponent: what the parts of a routing grid's drawing (column
 * labels, row labels, the grid) share: the size of one cell. GUI thread. */
#pragma once

#include <cstdint>

#include "sorrel/bundle.h"

/* one cell: a channel of the row side against one of the column side */
struct PortMatrixNode {
	enum State {
		Associated = 0,
		NotAssociated = 1,
		PartiallyAssociated = 2,
	};

	PortMatrixNode () {}
	PortMatrixNode (SORREL::BundleChannel r, SORREL::BundleChannel c)
		: row (r)
		, column (c)
	{
	}
	bool operator== (PortMatrixNode const& o) const { return row == o.row && column == o.column; }

	SORREL::BundleChannel row;
	SORREL::BundleChannel column;
};

class PortMatrixComponent
{
public:
	/* pixels of one cell at the GUI scale */
	static uint32_t grid_spacing ();
};
