/* failed_constructor and unknown_type: exceptions thrown by constructors
   that cannot build their object and by code given a type it has no case
   for. No data; what() gives a fixed text. Any thread. */

#ifndef KILN_FAILED_CONSTRUCTOR_H
#define KILN_FAILED_CONSTRUCTOR_H

#include <exception>

class failed_constructor : public std::exception
{
public:
	virtual char const* what () const throw () { return "failed constructor"; }
};

class unknown_type : public std::exception
{
public:
	virtual char const* what () const throw () { return "unknown type"; }
};

#endif
