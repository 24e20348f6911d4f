# Writes the desktop entry at install time, when the prefix is final. Expects desktop_in,
# desktop_out and program (the installed program's full path, without DESTDIR).

# Exec is a quoted argument: ", `, $ and \ take a backslash, % doubles; then, like every string
# value of the entry, each backslash is written twice.
set(exec "${program}")
string(REPLACE "\\" "\\\\" exec "${exec}")
foreach(c "\"" "`" "$")
  string(REPLACE "${c}" "\\${c}" exec "${exec}")
endforeach()
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
set(RISEN_EXEC "\"${exec}\"")
string(REPLACE "\\" "\\\\" RISEN_TRY_EXEC "${program}")

configure_file("${desktop_in}" "${desktop_out}" @ONLY)
