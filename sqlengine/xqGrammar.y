/* SQL statements of the query engine. Only the rules matter: a build-time converter turns
   bison's report of this grammar into the parser's tables, and the rule numbers (in the order
   written here, from 1; a nonterminal's alternatives may stand apart) are the keys of
   TxqParser's actions. Token numbers are the scanner's (xqLexer.h). No mid-rule actions, no code. */
%define lr.type lalr
%define lr.default-reduction consistent
%expect 0

%token IDENTIFIER 257 UINTEGER 258 SINTEGER 259 NUMBER 260 STRING 261 COMMA 262
%token LPAREN 263 RPAREN 264 LSQUARE 265 RSQUARE 266 PERIOD 267 SEMICOLON 268
%token COLON 269 OR 270 AND 271 EQ 272 NEQ 273 GT 274
%token LT 275 GE 276 LE 277 BETWEEN 278 IN 279 LIKE 280
%token PLUS 281 MINUS 282 SLASH 283 MULT 284 MOD 285 DIV 286
%token SHL 287 SHR 288 POWER 290 NOT 291 ILLEGAL 292 COMMENT 293
%token BLANK 294 TAB 295 NEWLINE 296 TRUE 297 FALSE 298 SELECT 299
%token DISTINCT 300 FROM 301 WHERE 302 ORDER 303 BY 304 ASC 305
%token DESC 306 AS 307 INNER 308 OUTER 309 FULL 310 JOIN 311
%token ON 312 GROUP 313 HAVING 314 ANY 315 ALL 316 SUM 317
%token AVG 318 COUNT 319 MIN 320 MAX 321 STDEV 322 LEFT 323
%token RIGHT 324 LEADING 325 TRAILING 326 BOTH 327 TRIM 328 EXTRACT 329
%token YEAR 330 MONTH 331 DAY 332 HOUR 333 MINUTE 334 SECOND 335
%token FOR 336 SUBSTRING 337 DELETE 338 UPDATE 339 INSERT 340 INTO 341
%token VALUES 342 SET 343 CAST 344 CHAR 345 INTEGER 346 BOOLEAN 347
%token DATE 348 TIME 349 DATETIME 350 FLOAT 351 ESCAPE 352 CREATE 353
%token TABLE 354 SMALLINT 355 MONEY 356 AUTOINC 357 PRIMARY 358 KEY 359
%token BLOB 360 INDEX 361 UNIQUE 362 DROP 363 TRANSFORM 364 PIVOT 365
%token UNION 366 WITH 367 IS 368 NULL 369 ALTER 370 COLUMN 371
%token ADD 372 APPEND 373 CASE 374 WHEN 375 THEN 376 ELSE 377
%token END 378 PACK 379 ZAP 380 REINDEX 381 RANGE 382 USING 383
%token FIELDS 384 TO 385 TOP 386
/* Precedence markers only; the scanner never makes them. */
%token UMINUS 387 NOTPREFIX 388

/* One order serves the three expression languages (select-list, WHERE and join conditions):
   each uses the levels it has. Signs bind tighter than the two-operand operators except "^";
   NOT before a WHERE operand binds tighter than all of them, so NOT a = b is (NOT a) = b. */
%left OR
%left AND
%precedence BETWEEN IN LIKE NOT
%left EQ NEQ GT LT GE LE
%left PLUS MINUS
%left MULT SLASH MOD DIV SHL SHR
%precedence UMINUS
%right POWER
%precedence NOTPREFIX

%start sql_statement
%%
sql_statement : select_statement ; /* 1 */
sql_statement : transform_statement ; /* 2 */
sql_statement : union_statement ; /* 3 */
sql_statement : update_statement ; /* 4 */
sql_statement : delete_statement ; /* 5 */
sql_statement : insert_statement ; /* 6 */
sql_statement : create_table_statement ; /* 7 */
sql_statement : alter_table_statement ; /* 8 */
sql_statement : create_index_statement ; /* 9 */
sql_statement : drop_table_statement ; /* 10 */
sql_statement : drop_index_statement ; /* 11 */
sql_statement : pack_table_statement ; /* 12 */
sql_statement : zap_table_statement ; /* 13 */
sql_statement : reindex_table_statement ; /* 14 */
select_statement : select_clause from_clause where_clause user_range_clause group_by_clause order_by_clause into_clause end_statement ; /* 15 */
union_statement : select_statement UNION union_select end_statement ; /* 16 */
into_clause : %empty ; /* 17 */
into_clause : INTO IDENTIFIER FOR APPEND ; /* 18 */
select_clause : select_head MULT ; /* 19 */
select_clause : select_head column_list ; /* 20 */
select_head : top_before SELECT top_after ; /* 21 */
select_head : top_before SELECT top_after DISTINCT ; /* 22 */
top_after : %empty ; /* 23 */
top_after : TOP UINTEGER ; /* 24 */
top_before : %empty ; /* 25 */
top_before : TOP UINTEGER ; /* 26 */
column_list : column ; /* 27 */
column_list : column_list COMMA column ; /* 28 */
column : column_expr column_alias ; /* 29 */
column : IDENTIFIER PERIOD MULT ; /* 30 */
column : CAST LPAREN column_expr AS cast_type RPAREN column_alias ; /* 31 */
column_alias : %empty ; /* 32 */
column_alias : as_opt IDENTIFIER ; /* 33 */
as_opt : %empty ; /* 34 */
as_opt : AS ; /* 35 */
column_expr : field_reference ; /* 36 */
column_expr : constant ; /* 37 */
column_expr : function_call ; /* 38 */
column_expr : trim_function ; /* 39 */
column_expr : extract_function ; /* 40 */
column_expr : substring_function ; /* 41 */
column_expr : case_expr ; /* 42 */
column_expr : subquery ; /* 43 */
column_expr : column_expr PLUS column_expr ; /* 44 */
column_expr : column_expr MINUS column_expr ; /* 45 */
column_expr : column_expr MULT column_expr ; /* 46 */
column_expr : column_expr SLASH column_expr ; /* 47 */
column_expr : column_expr POWER column_expr ; /* 48 */
column_expr : column_expr MOD column_expr ; /* 49 */
column_expr : column_expr DIV column_expr ; /* 50 */
column_expr : column_expr SHL column_expr ; /* 51 */
column_expr : column_expr SHR column_expr ; /* 52 */
column_expr : column_expr GT column_expr ; /* 53 */
column_expr : column_expr LT column_expr ; /* 54 */
column_expr : column_expr NEQ column_expr ; /* 55 */
column_expr : column_expr GE column_expr ; /* 56 */
column_expr : column_expr LE column_expr ; /* 57 */
column_expr : column_expr EQ column_expr ; /* 58 */
column_expr : column_expr AND column_expr ; /* 59 */
column_expr : column_expr OR column_expr ; /* 60 */
column_expr : MINUS column_expr %prec UMINUS ; /* 61 */
column_expr : PLUS column_expr %prec UMINUS ; /* 62 */
column_expr : LPAREN column_expr RPAREN ; /* 63 */
column_expr : SUM LPAREN distinct_opt column_expr RPAREN ; /* 64 */
column_expr : MIN LPAREN distinct_opt column_expr RPAREN ; /* 65 */
column_expr : MAX LPAREN distinct_opt column_expr RPAREN ; /* 66 */
column_expr : AVG LPAREN distinct_opt column_expr RPAREN ; /* 67 */
column_expr : STDEV LPAREN distinct_opt column_expr RPAREN ; /* 68 */
column_expr : COUNT LPAREN MULT RPAREN ; /* 69 */
column_expr : COUNT LPAREN distinct_opt column_expr RPAREN ; /* 70 */
distinct_opt : %empty ; /* 71 */
distinct_opt : DISTINCT ; /* 72 */
function_call : IDENTIFIER LPAREN RPAREN ; /* 73 */
function_call : IDENTIFIER LPAREN function_args RPAREN ; /* 74 */
function_args : MULT ; /* 75 */
function_args : column_expr_list ; /* 76 */
column_expr_list : column_expr ; /* 77 */
column_expr_list : column_expr_list COMMA column_expr ; /* 78 */
trim_function : TRIM LPAREN trim_position STRING FROM where_expr RPAREN ; /* 79 */
trim_position : LEADING ; /* 80 */
trim_position : TRAILING ; /* 81 */
trim_position : BOTH ; /* 82 */
extract_function : EXTRACT LPAREN extract_part FROM where_expr RPAREN ; /* 83 */
extract_part : YEAR ; /* 84 */
extract_part : MONTH ; /* 85 */
extract_part : DAY ; /* 86 */
extract_part : HOUR ; /* 87 */
extract_part : MINUTE ; /* 88 */
extract_part : SECOND ; /* 89 */
substring_function : SUBSTRING LPAREN where_expr FROM UINTEGER for_length RPAREN ; /* 90 */
for_length : %empty ; /* 91 */
for_length : FOR UINTEGER ; /* 92 */
cast_type : CHAR LPAREN UINTEGER RPAREN ; /* 93 */
cast_type : INTEGER ; /* 94 */
cast_type : BOOLEAN ; /* 95 */
cast_type : DATE ; /* 96 */
cast_type : TIME ; /* 97 */
cast_type : DATETIME ; /* 98 */
cast_type : FLOAT ; /* 99 */
cast_type : MONEY ; /* 100 */
case_expr : case_keyword when_list else_part END ; /* 101 */
case_keyword : CASE ; /* 102 */
when_list : when_part ; /* 103 */
when_list : when_list when_part ; /* 104 */
when_part : WHEN column_expr THEN case_value ; /* 105 */
else_part : %empty ; /* 106 */
else_part : ELSE case_value ; /* 107 */
case_value : UINTEGER ; /* 108 */
case_value : SINTEGER ; /* 109 */
case_value : NUMBER ; /* 110 */
case_value : STRING ; /* 111 */
case_value : TRUE ; /* 112 */
case_value : FALSE ; /* 113 */
field_reference : IDENTIFIER ; /* 114 */
field_reference : qualified_field ; /* 115 */
qualified_field : IDENTIFIER PERIOD IDENTIFIER ; /* 116 */
parameter : COLON IDENTIFIER ; /* 117 */
from_clause : FROM table_list ; /* 118 */
from_clause : FROM table join_list ; /* 119 */
table_list : table ; /* 120 */
table_list : table_list COMMA table ; /* 121 */
table : IDENTIFIER ; /* 122 */
table : IDENTIFIER IDENTIFIER ; /* 123 */
table : STRING ; /* 124 */
table : STRING IDENTIFIER ; /* 125 */
table : subquery IDENTIFIER ; /* 126 */
join_list : join ; /* 127 */
join_list : join_list join ; /* 128 */
join : join_kind table ON join_condition ; /* 129 */
join_kind : JOIN ; /* 130 */
join_kind : INNER JOIN ; /* 131 */
join_kind : LEFT INNER JOIN ; /* 132 */
join_kind : LEFT JOIN ; /* 133 */
join_kind : OUTER JOIN ; /* 134 */
join_kind : LEFT OUTER JOIN ; /* 135 */
join_kind : RIGHT INNER JOIN ; /* 136 */
join_kind : RIGHT JOIN ; /* 137 */
join_kind : RIGHT OUTER JOIN ; /* 138 */
join_kind : FULL OUTER JOIN ; /* 139 */
join_condition : join_left_field EQ join_right_field ; /* 140 */
join_condition : join_left_field NEQ join_right_field ; /* 141 */
join_condition : join_left_field GE join_right_field ; /* 142 */
join_condition : join_left_field LE join_right_field ; /* 143 */
join_condition : join_left_field GT join_right_field ; /* 144 */
join_condition : join_left_field LT join_right_field ; /* 145 */
join_condition : LPAREN join_condition RPAREN ; /* 146 */
join_condition : join_condition AND join_condition ; /* 147 */
join_condition : join_condition OR join_condition ; /* 148 */
join_condition : join_condition PLUS join_condition ; /* 149 */
join_condition : join_condition MINUS join_condition ; /* 150 */
join_condition : join_condition MULT join_condition ; /* 151 */
join_condition : join_condition SLASH join_condition ; /* 152 */
join_condition : MINUS join_condition %prec UMINUS ; /* 153 */
join_condition : PLUS join_condition %prec UMINUS ; /* 154 */
join_condition : join_condition NOT LIKE STRING escape_opt ; /* 155 */
join_condition : join_condition LIKE STRING escape_opt ; /* 156 */
join_condition : join_condition in_operator LPAREN in_value_list RPAREN ; /* 157 */
join_condition : join_condition BETWEEN constant AND constant ; /* 158 */
join_condition : IDENTIFIER LPAREN RPAREN ; /* 159 */
join_condition : IDENTIFIER LPAREN where_expr_list RPAREN ; /* 160 */
join_condition : LEFT LPAREN where_expr_list RPAREN ; /* 161 */
join_condition : RIGHT LPAREN where_expr_list RPAREN ; /* 162 */
join_left_field : IDENTIFIER PERIOD IDENTIFIER ; /* 163 */
join_left_field : IDENTIFIER ; /* 164 */
join_right_field : IDENTIFIER PERIOD IDENTIFIER ; /* 165 */
join_right_field : IDENTIFIER ; /* 166 */
where_expr : field_reference ; /* 167 */
where_expr : constant ; /* 168 */
where_expr : trim_function ; /* 169 */
where_expr : extract_function ; /* 170 */
where_expr : substring_function ; /* 171 */
where_expr : is_null_test ; /* 172 */
where_expr : IDENTIFIER LPAREN RPAREN ; /* 173 */
where_expr : IDENTIFIER LPAREN where_expr_list RPAREN ; /* 174 */
where_expr : LEFT LPAREN where_expr_list RPAREN ; /* 175 */
where_expr : RIGHT LPAREN where_expr_list RPAREN ; /* 176 */
where_expr : where_expr BETWEEN field_reference AND field_reference ; /* 177 */
where_expr : where_expr BETWEEN constant AND constant ; /* 178 */
where_expr : where_expr in_operator LPAREN in_value_list RPAREN ; /* 179 */
where_expr : where_expr in_operator subquery_predicate ; /* 180 */
where_expr : where_expr LIKE STRING escape_opt ; /* 181 */
where_expr : where_expr NOT LIKE STRING escape_opt ; /* 182 */
where_expr : MINUS where_expr %prec UMINUS ; /* 183 */
where_expr : PLUS where_expr %prec UMINUS ; /* 184 */
where_expr : where_expr PLUS where_expr ; /* 185 */
where_expr : where_expr MINUS where_expr ; /* 186 */
where_expr : where_expr MULT where_expr ; /* 187 */
where_expr : where_expr SLASH where_expr ; /* 188 */
where_expr : where_expr POWER where_expr ; /* 189 */
where_expr : where_expr MOD where_expr ; /* 190 */
where_expr : where_expr DIV where_expr ; /* 191 */
where_expr : where_expr SHL where_expr ; /* 192 */
where_expr : where_expr SHR where_expr ; /* 193 */
where_expr : where_expr EQ where_expr ; /* 194 */
where_expr : where_expr GE where_expr ; /* 195 */
where_expr : where_expr LE where_expr ; /* 196 */
where_expr : where_expr GT where_expr ; /* 197 */
where_expr : where_expr LT where_expr ; /* 198 */
where_expr : where_expr NEQ where_expr ; /* 199 */
where_expr : where_expr AND where_expr ; /* 200 */
where_expr : where_expr OR where_expr ; /* 201 */
where_expr : NOT where_expr %prec NOTPREFIX ; /* 202 */
where_expr : LPAREN where_expr RPAREN ; /* 203 */
where_expr : subquery_predicate ; /* 204 */
is_null_test : field_reference IS NULL ; /* 205 */
is_null_test : field_reference IS NOT NULL ; /* 206 */
in_operator : IN ; /* 207 */
in_operator : NOT IN ; /* 208 */
in_value_list : constant ; /* 209 */
in_value_list : in_value_list COMMA constant ; /* 210 */
constant : UINTEGER ; /* 211 */
constant : SINTEGER ; /* 212 */
constant : NUMBER ; /* 213 */
constant : STRING ; /* 214 */
constant : TRUE ; /* 215 */
constant : FALSE ; /* 216 */
constant : parameter ; /* 217 */
where_expr_list : where_expr ; /* 218 */
where_expr_list : where_expr_list COMMA where_expr ; /* 219 */
where_clause : %empty ; /* 220 */
where_clause : WHERE where_expr ; /* 221 */
user_range_clause : %empty ; /* 222 */
user_range_clause : SET RANGE FOR FIELDS range_field_list FROM range_start_list TO range_end_list USING INDEX STRING ; /* 223 */
range_field_list : STRING ; /* 224 */
range_field_list : range_field_list COMMA STRING ; /* 225 */
range_start_list : range_value ; /* 226 */
range_start_list : range_start_list COMMA range_value ; /* 227 */
range_end_list : range_value ; /* 228 */
range_end_list : range_end_list COMMA range_value ; /* 229 */
range_value : STRING ; /* 230 */
range_value : SINTEGER ; /* 231 */
range_value : UINTEGER ; /* 232 */
range_value : NUMBER ; /* 233 */
range_value : parameter ; /* 234 */
subquery_predicate : subquery ; /* 235 */
subquery_predicate : ANY subquery ; /* 236 */
subquery_predicate : ALL subquery ; /* 237 */
subquery : LPAREN subquery_body subquery_end ; /* 238 */
subquery : LPAREN subquery_body UNION union_select subquery_end ; /* 239 */
subquery_body : subquery_select_clause from_clause where_clause user_range_clause group_by_clause order_by_clause ; /* 240 */
subquery_select_clause : subquery_select_head MULT ; /* 241 */
subquery_select_clause : subquery_select_head column_list ; /* 242 */
subquery_select_head : subquery_select_keyword ; /* 243 */
subquery_select_head : subquery_select_keyword DISTINCT ; /* 244 */
subquery_select_keyword : subquery_top_before SELECT subquery_top_after ; /* 245 */
subquery_top_before : %empty ; /* 246 */
subquery_top_before : TOP UINTEGER ; /* 247 */
subquery_top_after : %empty ; /* 248 */
subquery_top_after : TOP UINTEGER ; /* 249 */
subquery_end : RPAREN ; /* 250 */
escape_opt : %empty ; /* 251 */
escape_opt : ESCAPE STRING ; /* 252 */
group_by_clause : %empty ; /* 253 */
group_by_clause : GROUP BY group_item_list having_clause ; /* 254 */
group_item_list : group_item ; /* 255 */
group_item_list : group_item_list COMMA group_item ; /* 256 */
group_item : IDENTIFIER ; /* 257 */
group_item : qualified_field ; /* 258 */
group_item : UINTEGER ; /* 259 */
having_clause : %empty ; /* 260 */
having_clause : HAVING column_expr ; /* 261 */
order_by_clause : %empty ; /* 262 */
order_by_clause : ORDER BY order_item_list ; /* 263 */
order_item_list : order_item ; /* 264 */
order_item_list : order_item_list COMMA order_item ; /* 265 */
order_item : group_item ; /* 266 */
order_item : group_item ASC ; /* 267 */
order_item : group_item DESC ; /* 268 */
end_statement : %empty ; /* 269 */
end_statement : SEMICOLON ; /* 270 */
update_statement : UPDATE table SET assignment_list where_clause end_statement ; /* 271 */
update_statement : UPDATE table SET assignment_list EQ subquery end_statement ; /* 272 */
assignment_list : assignment ; /* 273 */
assignment_list : assignment_list COMMA assignment ; /* 274 */
assignment : IDENTIFIER EQ where_expr ; /* 275 */
assignment : IDENTIFIER EQ NULL ; /* 276 */
delete_statement : DELETE FROM table where_clause end_statement ; /* 277 */
insert_statement : insert_list end_statement ; /* 278 */
insert_list : insert_one ; /* 279 */
insert_list : insert_list insert_one ; /* 280 */
insert_one : INSERT INTO insert_target insert_fields values_opt insert_source ; /* 281 */
values_opt : %empty ; /* 282 */
values_opt : VALUES ; /* 283 */
insert_target : IDENTIFIER ; /* 284 */
insert_target : STRING ; /* 285 */
insert_fields : LPAREN insert_field_list RPAREN ; /* 286 */
insert_fields : LPAREN MULT RPAREN ; /* 287 */
insert_field_list : IDENTIFIER ; /* 288 */
insert_field_list : insert_field_list COMMA IDENTIFIER ; /* 289 */
insert_source : LPAREN insert_value_list RPAREN ; /* 290 */
insert_source : subquery ; /* 291 */
insert_value_list : insert_value ; /* 292 */
insert_value_list : insert_value_list COMMA insert_value ; /* 293 */
insert_value : NULL ; /* 294 */
insert_value : where_expr ; /* 295 */
alter_table_statement : alter_table_list end_statement ; /* 296 */
alter_table_list : alter_table ; /* 297 */
alter_table_list : alter_table_list alter_table ; /* 298 */
alter_table : ALTER TABLE STRING alter_item_list ; /* 299 */
alter_item_list : alter_item ; /* 300 */
alter_item_list : alter_item_list COMMA alter_item ; /* 301 */
alter_item : ADD column_opt IDENTIFIER column_type ; /* 302 */
alter_item : DROP column_opt IDENTIFIER ; /* 303 */
column_opt : %empty ; /* 304 */
column_opt : COLUMN ; /* 305 */
create_table_statement : create_table_list end_statement ; /* 306 */
create_table_list : create_table ; /* 307 */
create_table_list : create_table_list create_table ; /* 308 */
create_table : CREATE TABLE STRING LPAREN column_definition_list primary_key_opt RPAREN ; /* 309 */
column_type : CHAR LPAREN UINTEGER RPAREN ; /* 310 */
column_type : INTEGER ; /* 311 */
column_type : SMALLINT ; /* 312 */
column_type : BOOLEAN ; /* 313 */
column_type : DATE ; /* 314 */
column_type : TIME ; /* 315 */
column_type : DATETIME ; /* 316 */
column_type : MONEY ; /* 317 */
column_type : FLOAT ; /* 318 */
column_type : FLOAT LPAREN UINTEGER RPAREN ; /* 319 */
column_type : FLOAT LPAREN UINTEGER COMMA UINTEGER RPAREN ; /* 320 */
column_type : AUTOINC ; /* 321 */
column_type : BLOB LPAREN UINTEGER RPAREN ; /* 322 */
column_definition_list : IDENTIFIER column_type ; /* 323 */
column_definition_list : column_definition_list COMMA IDENTIFIER column_type ; /* 324 */
primary_key_opt : %empty ; /* 325 */
primary_key_opt : PRIMARY KEY LPAREN key_field_list RPAREN ; /* 326 */
key_field_list : IDENTIFIER ; /* 327 */
key_field_list : key_field_list COMMA IDENTIFIER ; /* 328 */
create_index_statement : CREATE unique_opt index_order_opt INDEX IDENTIFIER ON STRING LPAREN index_field_list RPAREN end_statement ; /* 329 */
unique_opt : %empty ; /* 330 */
unique_opt : UNIQUE ; /* 331 */
index_order_opt : %empty ; /* 332 */
index_order_opt : ASC ; /* 333 */
index_order_opt : DESC ; /* 334 */
index_field_list : IDENTIFIER ; /* 335 */
index_field_list : index_field_list COMMA IDENTIFIER ; /* 336 */
drop_table_statement : DROP TABLE STRING end_statement ; /* 337 */
drop_index_statement : DROP INDEX STRING IDENTIFIER end_statement ; /* 338 */
transform_statement : TRANSFORM transform_column_list select_statement PIVOT column_expr pivot_in_opt end_statement ; /* 339 */
transform_column : column_expr ; /* 340 */
transform_column : CAST LPAREN column_expr AS cast_type RPAREN ; /* 341 */
transform_column_list : transform_column ; /* 342 */
transform_column_list : transform_column_list COMMA transform_column ; /* 343 */
pivot_in_opt : %empty ; /* 344 */
pivot_in_opt : IN LPAREN pivot_value_list RPAREN ; /* 345 */
pivot_in_opt : IN subquery ; /* 346 */
pivot_value_list : constant ; /* 347 */
pivot_value_list : pivot_value_list COMMA constant ; /* 348 */
union_select : union_select_clause from_clause where_clause user_range_clause group_by_clause order_by_clause ; /* 349 */
union_select_clause : union_select_head MULT ; /* 350 */
union_select_clause : union_select_head column_list ; /* 351 */
union_select_head : union_select_keyword ; /* 352 */
union_select_head : union_select_keyword DISTINCT ; /* 353 */
union_select_keyword : SELECT ; /* 354 */
pack_table_statement : PACK TABLE table_list ; /* 355 */
zap_table_statement : ZAP TABLE table_list ; /* 356 */
reindex_table_statement : REINDEX TABLE table_list ; /* 357 */
%%
