/*
 * libportwire: one blocking-style TCP client connection behind a late-bound
 * dispatch interface. A host creates a control, looks its members up by name
 * (or by id) and invokes them with tagged values; the member table stands in
 * for a type library. Text crosses as single-byte characters with an explicit
 * length, so zero bytes in received data are kept.
 *
 * Every function is safe to call with a NULL control or NULL pointers: it
 * then returns PORTWIRE_E_INVALID_ARGUMENT (or NULL / a neutral value).
 */
#ifndef PORTWIRE_H
#define PORTWIRE_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define PORTWIRE_API __attribute__((visibility("default")))
#else
#define PORTWIRE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Version of this C interface; a host refuses a library with another major. */
#define PORTWIRE_ABI_VERSION 1

/* Status codes of portwire_invoke and the property-set functions. */
enum {
    PORTWIRE_OK = 0,
    PORTWIRE_E_UNKNOWN_MEMBER = -1,   /* no member with that name or id */
    PORTWIRE_E_WRONG_KIND = -2,       /* e.g. a call of a property, a put of a method */
    PORTWIRE_E_ARG_COUNT = -3,        /* wrong number of arguments */
    PORTWIRE_E_ARG_TYPE = -4,         /* an argument of the wrong type */
    PORTWIRE_E_OVERFLOW = -5,         /* a number that does not fit the parameter */
    PORTWIRE_E_INVALID_ARGUMENT = -6, /* NULL control or pointer */
    PORTWIRE_E_NO_MEMORY = -7,
    PORTWIRE_E_BAD_PROPERTY_SET = -8  /* a property set that cannot be read */
};

typedef enum portwire_type {
    PORTWIRE_T_EMPTY = 0,    /* no value (a method without result) */
    PORTWIRE_T_SHORT = 1,    /* 16-bit signed */
    PORTWIRE_T_LONG = 2,     /* 32-bit signed */
    PORTWIRE_T_BOOL = 3,     /* 0 false, anything else true; results are 0 or 1 */
    PORTWIRE_T_STRING = 4,   /* single-byte characters with explicit length */
    PORTWIRE_T_SHORT_REF = 5 /* a short passed by reference (in/out) */
} portwire_type;

typedef struct portwire_string {
    const char *data; /* not terminated; may contain zero bytes */
    size_t length;
} portwire_string;

/*
 * A tagged value. Numbers convert between SHORT, LONG and BOOL when they
 * fit; strings and references never convert. String results are allocated
 * by the library: release them with portwire_value_free.
 */
typedef struct portwire_value {
    portwire_type type;
    union {
        int16_t short_value;
        int32_t long_value;
        int bool_value;
        portwire_string string_value;
        int16_t *short_ref;
    } v;
} portwire_value;

typedef enum portwire_member_kind {
    PORTWIRE_PROPERTY = 1,
    PORTWIRE_METHOD = 2
} portwire_member_kind;

typedef enum portwire_invoke_kind {
    PORTWIRE_GET = 1,  /* read a property; no arguments */
    PORTWIRE_PUT = 2,  /* write a property; one argument */
    PORTWIRE_CALL = 3  /* call a method with its arguments */
} portwire_invoke_kind;

/* One entry of the member table. */
typedef struct portwire_member {
    int32_t id;                     /* dispatch id */
    const char *name;
    portwire_member_kind kind;
    portwire_type type;             /* property type, or method result (EMPTY for none) */
    size_t param_count;
    const portwire_type *param_types;
    const char *const *param_names;
} portwire_member;

/* What a host needs to identify the library without a registry. */
typedef struct portwire_library_info {
    int abi_version;                /* PORTWIRE_ABI_VERSION */
    int version_major;              /* control and property-set version 1.0 */
    int version_minor;
    const char *prog_id;            /* "PORTWIRE.PortwireCtrl.1" */
    const char *control_name;       /* "Portwire Control" */
    const char *type_library;       /* "PORTWIRELib" */
    const char *type_library_guid;
    const char *control_guid;
    const char *dispatch_guid;
    const char *events_guid;
} portwire_library_info_t;

typedef struct portwire_ctrl portwire_ctrl;

PORTWIRE_API const portwire_library_info_t *portwire_library_info(void);

/* Member table: index 0 .. count-1, in dispatch-id order. */
PORTWIRE_API size_t portwire_member_count(void);
PORTWIRE_API const portwire_member *portwire_member_at(size_t index);
PORTWIRE_API const portwire_member *portwire_member_by_id(int32_t id);
/* Dispatch id of a member, names compared without regard to ASCII case;
 * PORTWIRE_E_UNKNOWN_MEMBER when there is none. */
PORTWIRE_API int32_t portwire_member_id(const char *name);

/* A control with its socket closed, an I/O time-out of 500 ms and the
 * default properties. NULL when out of memory. Destroy closes the socket. */
PORTWIRE_API portwire_ctrl *portwire_create(void);
PORTWIRE_API void portwire_destroy(portwire_ctrl *ctrl);

/*
 * Invokes a member. args holds arg_count values (may be NULL when 0).
 * result may be NULL; otherwise it receives the property value or the
 * method result (PORTWIRE_T_EMPTY when there is none) and must be released
 * with portwire_value_free. On an error status nothing was done and result
 * is PORTWIRE_T_EMPTY.
 */
PORTWIRE_API int portwire_invoke(portwire_ctrl *ctrl, int32_t id, portwire_invoke_kind kind,
                                 const portwire_value *args, size_t arg_count,
                                 portwire_value *result);
PORTWIRE_API int portwire_invoke_name(portwire_ctrl *ctrl, const char *name,
                                      portwire_invoke_kind kind, const portwire_value *args,
                                      size_t arg_count, portwire_value *result);

/* Releases a string produced by the library and resets the value to EMPTY.
 * Never pass a value whose string the caller owns. */
PORTWIRE_API void portwire_value_free(portwire_value *value);

/* True (1) when a property was assigned since creation, the last save or
 * the last load. */
PORTWIRE_API int portwire_is_modified(const portwire_ctrl *ctrl);

/*
 * The persisted properties as text, one "Name=value" line each:
 * "_Version=1.0", then RemoteTCPPort, Timeout, RemoteTCPServerIP.
 * The result is a PORTWIRE_T_STRING to release with portwire_value_free.
 * Saving clears the modified flag.
 */
PORTWIRE_API int portwire_save_properties(portwire_ctrl *ctrl, portwire_value *text);

/*
 * Loads properties saved by portwire_save_properties. Missing properties
 * take their defaults, unknown names are ignored. A text of another major
 * version or with a malformed value is refused with
 * PORTWIRE_E_BAD_PROPERTY_SET and changes nothing. Loading Timeout does not
 * change the socket's I/O time-out; only assigning the property does.
 */
PORTWIRE_API int portwire_load_properties(portwire_ctrl *ctrl, const char *text, size_t length);

#ifdef __cplusplus
}
#endif

#endif
