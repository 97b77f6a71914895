UPDATE t SET a = a + 1, b = NULL WHERE c = 2
